// One run of "Generate script", from the click (or the command line) to the
// bytes: captured once before the job starts, and the only thing it reads of
// the player's choices, so a dialog can go on changing while it runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "gamedata/catalogue.h"
#include "pack/map_sections.h"

namespace tolvenek {

// A look at every map of the job: `map` for each one, in pool order (built-in
// maps, then custom scripts), as soon as it is read and cut, while its bytes
// are still in the cache; then `verdict` once, after the last: ok to go on,
// or the failure the build then ends with. For all but the smallest pools
// both run on a thread of their own beside the job's reading and writing (so
// they should need nothing but the maps: the file system's listings held by
// the job serve the job's thread only), and the verdict is waited for before
// the target is replaced. The scripts are read once per job, so whoever
// wants to inspect them does it here.
struct InspectMaps {
  std::function<void(size_t n, const MapSections& map)> map;
  std::function<Status()> verdict;

  explicit operator bool() const { return map || verdict; }
};

struct PackJob {
  // Absolute (EnterGameFolder), so later changes of the current folder cannot
  // move the job; every file it touches is below it.
  std::string game_folder;
  SelectionFlags selection{};             // the built-in maps, by catalogue row
  std::vector<std::string> custom_names;  // names inside the random folder, list order
  std::string output_name;                // a file name inside the random folder
  // Replace a target that is not a pack of ours: --force, or the player said
  // Yes when the dialog asked.
  bool replace_any = false;
  // tolvenek-cli's look at the scripts before the pack replaces the target.
  InspectMaps inspect;
};

}  // namespace tolvenek
