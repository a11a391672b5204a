// A fresh folder below the system's temporary folder, removed with all it
// holds when the value goes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/byte_files.h"

namespace tolvenek {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "tolvenek") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes `bytes` to `relative`, making the folders on the way.
  void Write(const std::string& relative, const std::string& bytes) const {
    WriteBytes(*this / relative, bytes);
  }

  // The file's bytes, "<folder>" or "<missing>".
  std::string Read(const std::string& relative) const { return ReadBytes(*this / relative); }

 private:
  std::string path_;
};

}  // namespace tolvenek
