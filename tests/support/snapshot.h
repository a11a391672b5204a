// Everything below a folder, to show that a run changed nothing it should not.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/byte_files.h"

namespace tolvenek {

// Every entry below `root` by relative path: a file's bytes, "<folder>", or
// "<link to TARGET>" for a symbolic link (not followed).
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      tree[relative] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else {
      tree[relative] = ReadBytes(entry.path());
    }
  }
  return tree;
}

}  // namespace tolvenek
