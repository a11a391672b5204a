// Whole files as byte strings, for tests that look at what is on disk.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tolvenek {

// The file's bytes, "<folder>" for a folder, "<fifo>" or "<special file>"
// for what cannot be read without waiting, or "<missing>".
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return "<folder>";
  // Opening a FIFO would wait for a writer; such files are named, not read.
  if (std::filesystem::is_fifo(status)) return "<fifo>";
  if (std::filesystem::is_other(status)) return "<special file>";
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return "<missing>";
  // In one read: archives of a hundred megabytes are read here too.
  std::string bytes(size_t(file.tellg()), '\0');
  file.seekg(0);
  file.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(size_t(file.gcount()));
  return bytes;
}

// Replaces the file with `bytes`, making the folders on the way.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace tolvenek
