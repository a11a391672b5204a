// Building one pack script into the game's random folder.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "gamedata/catalogue.h"
#include "gamedata/drs_archive.h"
#include "pack/pack_job.h"
#include "pack/pack_paths.h"
#include "platform/file_system.h"

namespace tolvenek {

constexpr size_t kMaxOutputNameLength = 24;
inline constexpr std::string_view kAnotherRunIsWriting =
    "Another Tolvenek run is writing a pack into this random folder; try again when it has "
    "finished";

// What the job has read of the archive before the build: the archive,
// already scanned for the selected built-in maps' ids, and the bytes of the
// land-resources include. Kept alive by the caller until the build returns.
struct LoadedArchive {
  DrsArchive* archive = nullptr;  // when null, the build opens the archive itself
  std::string_view land_resources;
};

// Raised from another thread to stop a build. The build looks at it before
// each map it reads and then fails with kBuildStopped.
using StopFlag = std::atomic<bool>;
inline constexpr std::string_view kBuildStopped = "Generation stopped";

// Writes the pack for `job` (its built-in maps in catalogue order, then its
// custom scripts) through kTempPackName in the random folder and then moves
// it over the target in one step. On success the target holds this run's
// whole pack; on failure (the first one met) an existing target keeps its
// bytes and an absent one stays absent. It writes only inside the random
// folder, holds the folder's lock from before it looks at the target until it
// is done (a second run meanwhile fails at once with kAnotherRunIsWriting,
// kBusy), and removes only the temporary file it made itself. A raised `stop`
// ends it before the next map is read, as a failure (kStopped).
Status BuildPackScript(FileSystem& fs, const PackJob& job, const LoadedArchive& loaded,
                       const StopFlag* stop = nullptr);

// The refusal of an output name that cannot be the pack's name: one with a
// folder part, a drive, "." or "..", one of Tolvenek's own file names, or one
// Windows cannot hold (kRefused); ok for an acceptable one.
Status CheckOutputName(std::string_view name);

// The refusal of a custom script name that must not be read (outside the
// random folder, Tolvenek's own files, a name Windows cannot hold), or ok.
Status CheckCustomName(std::string_view name);

// True when a non-empty regular file stands at `target` that does not begin
// like a pack of ours (or cannot be read to tell): the player's own script.
bool IsPlayersOwnFile(FileSystem& fs, const std::string& target);

// The refusal for such a target when nobody allowed replacing it.
std::string NotAPackMessage(std::string_view output_name);

}  // namespace tolvenek
