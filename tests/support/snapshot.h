// Everything below a folder, to show that a run changed nothing it should not.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/byte_files.h"

namespace tolvenek {

// Every entry below `root` by relative path: a file's bytes, "<folder>", or
// "<link to TARGET>" for a symbolic link (not followed). An empty regular
// ZOQ_TMP_LOCK.tmp is left out: the first run to lock a random folder makes
// it there and it stays, so it is no change a run should not make.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).string();
    if (entry.path().filename() == "ZOQ_TMP_LOCK.tmp" && !entry.is_symlink() &&
        entry.is_regular_file() && entry.file_size() == 0) {
      continue;
    }
    if (entry.is_symlink()) {
      tree[relative] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else {
      tree[relative] = ReadBytes(entry.path());
    }
  }
  return tree;
}

}  // namespace tolvenek
