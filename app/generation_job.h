// One run of "Generate script": from captured choices to a pack on disk and
// the message the player sees. Shared by the dialog and tolvenek-cli, so both
// write the same bytes for the same choices.
#pragma once

#include <string>
#include <vector>

#include "gamedata/catalogue.h"
#include "pack/build_pack.h"
#include "platform/file_system.h"

namespace tolvenek {

inline constexpr std::string_view kScriptGenerated = "Script generated";

// Captured on the UI thread before the job starts; the job reads nothing else.
struct JobInputs {
  std::string game_folder;  // absolute (EnterGameFolder), so later changes of
                            // the current folder cannot move the job
  SelectionFlags selection{};
  std::vector<std::string> custom_names;  // in the Custom script list's order
  std::string output_name;
  // Replace a target that is not a pack of ours: --force, or the player said
  // Yes when the dialog asked.
  bool replace_any = false;
  // tolvenek-cli's look at the scripts before the pack is written.
  InspectMaps inspect;
};

struct JobOutcome {
  bool failed = false;
  std::string message;       // the failure's text, or kScriptGenerated
  std::string written_path;  // on success: the pack, as the system spells it
  std::string detailed;      // on failure: the text with its file and reason
};

// Loads the land-resources include and builds the pack; a failed or stopped
// job leaves no partial pack (see BuildPackScript). Runs on any one thread;
// `stop` may be raised from another. Running out of memory is a failure like
// any other (kNotEnoughMemory).
JobOutcome RunGenerationJob(FileSystem& fs, const JobInputs& inputs,
                            const StopFlag* stop = nullptr);

}  // namespace tolvenek
