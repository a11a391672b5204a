// A small game folder in the in-memory file system, for the dialog and job tests.
#pragma once

#include <string>
#include <vector>

#include "fakes/fake_file_system.h"
#include "gamedata/catalogue.h"
#include "tests/support/drs_writer.h"

namespace tolvenek {

inline std::string MapScript(const std::string& name) {
  return "/* " + name +
         " */\r\n<PLAYER_SETUP>\r\nrandom_placement\r\n<LAND_GENERATION>\r\n"
         "base_terrain GRASS\r\n<OBJECTS_GENERATION>\r\ncreate_object TOWN_CENTER\r\n{\r\n}\r\n";
}

// A game folder: the executable, an archive with the land-resources include
// and the first three built-in maps, and `scripts` in its random folder.
inline void MakeGameFolder(FakeFileSystem& fs, const std::string& folder,
                           const std::vector<std::string>& scripts) {
  fs.AddFile(folder + "\\battlegrounds_x1.exe", "MZ");
  fs.AddFile(folder + "\\data\\gamedata_x1.drs",
             BuildDrsArchive({{kLandResourcesId, "/* land resources */\r\n"},
                              {54201, MapScript("Desert")},
                              {54202, MapScript("WaterMass")},
                              {54203, MapScript("Sea")}}));
  fs.AddFolder(folder + "\\random");
  for (const std::string& name : scripts) fs.AddFile(folder + "\\random\\" + name, MapScript(name));
}

}  // namespace tolvenek
