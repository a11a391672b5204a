#include "pack/pack_paths.h"

#include "platform/file_system.h"

namespace tolvenek {

std::string PackPaths::Script(std::string_view name) const { return JoinPath(random_folder, name); }

PackPaths MakePackPaths(std::string_view game_folder, std::string_view output_name) {
  PackPaths paths;
  paths.game_folder = game_folder;
  paths.random_folder = JoinPath(game_folder, "random");
  paths.target = paths.Script(output_name);
  paths.temp = paths.Script(kTempPackName);
  paths.shown_target = ShownInRandom(output_name);
  return paths;
}

std::string ShownInRandom(std::string_view name) { return "random\\" + std::string(name); }

}  // namespace tolvenek
