// One run of "Generate script", from the click (or the command line) to the
// bytes: captured once before the job starts, and the only thing it reads of
// the player's choices, so a dialog can go on changing while it runs.
#pragma once

#include <string>
#include <vector>

#include "gamedata/catalogue.h"

namespace tolvenek {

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
};

}  // namespace tolvenek
