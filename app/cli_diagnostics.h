// What tolvenek-cli tells the player about a pool before it writes the pack
// (the warnings, --strict, --dry-run), and what it reads back of a pack
// (--show, the --list mark).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/status.h"
#include "gamedata/catalogue.h"
#include "pack/map_sections.h"
#include "pack/script_analysis.h"
#include "platform/file_system.h"

namespace tolvenek {

// One map of the pool, with what its script would lose or break in a pack.
struct PoolScript {
  std::string shown;  // where it comes from, as the command line shows paths
  std::string name;   // the built-in map's label or the custom script's name
  std::vector<ScriptHazard> hazards;
  bool land_resources = false;  // takes the land-resources define
};

// The maps of the pool in pool order (the selected built-in maps, then
// `custom_names`), each with where it comes from; nothing is read yet.
std::vector<PoolScript> PoolPlaces(FileSystem& fs, const std::string& folder,
                                   const SelectionFlags& selection,
                                   const std::vector<std::string>& custom_names);

// Fills in what a pack would make of the map cut as `map`.
void AnalysePoolScript(const MapSections& map, PoolScript* script);

// Reads and analyses the scripts of the pool in pool order, one at a time
// (no script is kept): the selected built-in maps from the archive, then
// `custom_names` from the random folder. A failure is told in the words the
// build would use.
Status LoadPoolScripts(FileSystem& fs, const std::string& folder, const SelectionFlags& selection,
                       const std::vector<std::string>& custom_names,
                       std::vector<PoolScript>* scripts);

// Prints every hazard of the pool on `err`, one line each in the form
// "PATH:LINE: warning: SENTENCE", then the pool's chances ("PACK: warning:"
// for a map that can never be drawn, "PACK: note:" for an uneven pool).
// Returns the number of warnings; notes are not counted.
int PrintPoolWarnings(std::ostream& err, const std::vector<PoolScript>& scripts,
                      const std::string& pack_shown);

// The pool in order: each map's number, chance, whether it takes the
// land-resources define, and its name.
void PrintPool(std::ostream& out, const std::vector<PoolScript>& scripts);

// --show: reads the pack at `path` (shown as `shown`) back. Prints its maps
// and whether it is intact on `out`, each fault as "PATH:LINE: error: ..." on
// `err`. Returns the exit code: 0 intact, 1 damaged, edited, unreadable or
// not a pack made by Tolvenek.
int ShowPack(FileSystem& fs, const std::string& path, const std::string& shown, std::ostream& out,
             std::ostream& err);

// True when the file at `path` is a pack made by Tolvenek (--list marks it).
bool IsPackFile(FileSystem& fs, const std::string& path);

}  // namespace tolvenek
