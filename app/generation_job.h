// One run of "Generate script": from captured choices to a pack on disk and
// the message the player sees. Shared by the dialog and tolvenek-cli, so both
// write the same bytes for the same choices.
#pragma once

#include <string>

#include "pack/build_pack.h"
#include "pack/pack_job.h"
#include "platform/file_system.h"

namespace tolvenek {

inline constexpr std::string_view kScriptGenerated = "Script generated";

struct JobOutcome {
  bool failed = false;
  std::string message;       // the status record's text, or kScriptGenerated
  std::string written_path;  // on success: the pack, as the system spells it
  std::string detailed;      // on failure: the text with its file and reason
};

// Loads the land-resources include and builds the pack for `job` (captured on
// the UI thread, or from the command line, before the job starts); a failed or
// stopped job leaves no partial pack (see BuildPackScript). Runs on any one
// thread; `stop` may be raised from another. Running out of memory is a
// failure like any other (kNotEnoughMemory). Here the build's status becomes
// what the player reads: the status record's text, and for a command line
// that text with the file and the system's reason.
JobOutcome RunGenerationJob(FileSystem& fs, const PackJob& job, const StopFlag* stop = nullptr);

}  // namespace tolvenek
