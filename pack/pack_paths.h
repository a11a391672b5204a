// Where a pack goes, worked out once from the game folder and the output name,
// and used by the builder, the job, the dialog and tolvenek-cli alike.
#pragma once

#include <string>
#include <string_view>

namespace tolvenek {

inline constexpr std::string_view kTempPackName = "ZOQ_TMP_FILE.tmp";

struct PackPaths {
  std::string game_folder;    // as given: absolute for a job
  std::string random_folder;  // the game's random folder, below it
  std::string target;         // the pack
  std::string temp;           // the temporary pack, moved over the target when whole
  std::string shown_target;   // "random\NAME": the pack as the player's messages name it

  // A script `name` inside the random folder.
  std::string Script(std::string_view name) const;
};

// The paths of a pack named `output_name` in `game_folder`. Nothing is checked
// here: the builder refuses names that are not plain file names.
PackPaths MakePackPaths(std::string_view game_folder, std::string_view output_name = {});

// "random\NAME": how messages name a file of the random folder.
std::string ShownInRandom(std::string_view name);

}  // namespace tolvenek
