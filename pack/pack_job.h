// One run of "Generate script", from the click (or the command line) to the
// bytes: captured once before the job starts, and the only thing it reads of
// the player's choices, so a dialog can go on changing while it runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "gamedata/catalogue.h"
#include "pack/map_sections.h"

namespace tolvenek {

// Looks at every map (its whole script and its pieces) once all are read,
// in pool order (built-in maps, then custom scripts); returns ok to go on, or
// the failure the build then ends with. It runs on a thread of its own while
// the pack is written (so it should need nothing but the maps: the file
// system's listings held by the job serve the job's thread only), and is
// waited for before the target is replaced. The scripts are read once per
// job, so whoever wants to inspect them does it here.
using InspectMaps = std::function<Status(const std::vector<MapSections>& maps)>;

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
