// Building one pack script into the game's random folder.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status_record.h"
#include "gamedata/catalogue.h"
#include "gamedata/drs_archive.h"
#include "pack/map_sections.h"
#include "pack/pack_paths.h"
#include "platform/file_system.h"

namespace tolvenek {

constexpr size_t kMaxOutputNameLength = 24;
inline constexpr std::string_view kAnotherRunIsWriting =
    "Another Tolvenek run is writing a pack into this random folder; try again when it has "
    "finished";

// Looks at every map (its whole script and its pieces) once all are read and before any block
// is written, in pool order (built-in maps, then custom scripts); returns ""
// to go on, or the message the build then fails with. The scripts are read
// once per job, so whoever wants to inspect them does it here.
using InspectMaps = std::function<std::string(const std::vector<MapSections>& maps)>;

// Everything one build needs, captured before it starts; the builder reads
// nothing else, so a dialog can go on changing while it runs.
struct PackJob {
  std::string game_folder;                // absolute; every file is below it
  std::vector<BuiltinMap> builtin;        // selected maps, catalogue order
  std::vector<std::string> custom_names;  // names inside the random folder, list order
  std::string output_name;                // a file name inside the random folder
  std::string land_resources;             // the bytes of the land-resources include
  // The job's archive, already scanned for the built-in maps' ids; when null,
  // the build opens the archive itself.
  DrsArchive* archive = nullptr;
  // Replace a target that is not a pack of ours (the player said so).
  bool replace_any = false;
  // When set, sees the scripts before the pack is written (see InspectMaps).
  InspectMaps inspect;
};

// Raised from another thread to stop a build. The build looks at it before
// each map it reads and then fails with kBuildStopped.
using StopFlag = std::atomic<bool>;
inline constexpr std::string_view kBuildStopped = "Generation stopped";

// Writes the pack for `job` through kTempPackName in the random folder and
// then moves it over the target in one step. On success `status` is left as
// it was and the target holds this run's whole pack; on failure its flag is
// set with the first failure's message, an existing target keeps its bytes
// and an absent one stays absent. It writes only inside the random folder,
// holds the folder's lock from before it looks at the target until it is done
// (a second run meanwhile fails at once with kAnotherRunIsWriting), and
// removes only the temporary file it made itself. A raised `stop` ends it
// before the next map is read, as a failure.
void BuildPackScript(FileSystem& fs, const PackJob& job, StatusRecord& status,
                     const StopFlag* stop = nullptr);

// The message for an output name that cannot be the pack's name: one with a
// folder part, a drive, "." or "..", one of Tolvenek's own file names, or one
// Windows cannot hold; "" for an acceptable one.
std::string CheckOutputName(std::string_view name);

// The message for a custom script name that must not be read (outside the
// random folder, Tolvenek's own files, a name Windows cannot hold), or "".
std::string CheckCustomName(std::string_view name);

// True when a non-empty regular file stands at `target` that does not begin
// like a pack of ours (or cannot be read to tell): the player's own script.
bool IsPlayersOwnFile(FileSystem& fs, const std::string& target);

// The refusal for such a target when nobody allowed replacing it.
std::string NotAPackMessage(std::string_view output_name);

}  // namespace tolvenek
