// The Main dialog's logic: initialisation, the command dispatch,
// the six commands and the report of a finished job. Written against the
// seams only, so every command runs natively against fakes; app/win32/ wires
// it to the real dialog.
//
// Everything here runs on the UI thread. The one exception is the job a
// JobStarter runs on its own thread, which sees nothing but the PackJob value.
#pragma once

#include <string>
#include <string_view>

#include "app/generation_job.h"
#include "app/resource.h"
#include "pack/pack_job.h"
#include "platform/dialog_window.h"
#include "platform/file_system.h"
#include "platform/folder_browser.h"
#include "platform/registry.h"

namespace tolvenek {

inline constexpr std::string_view kGenerateCaption = "Generate script";
inline constexpr std::string_view kGeneratingCaption = "Generating...";
inline constexpr std::string_view kDefaultOutputName = "sample.rms";
inline constexpr std::string_view kCannotStartJob =
    "Cannot start the generation job. Please try again";
// Asked before a job would replace a file that is not a pack of ours;
// %s is "random\" and the output name.
inline constexpr std::string_view kReplaceQuestionTail =
    " already exists and is not a pack made by Tolvenek. Replace it?";

// The job seam (app/job_runner.h in the program). Start runs RunGenerationJob
// on `job` on a thread of its own and later hands the outcome to
// MainDialog::FinishJob on the UI thread; it returns false, having started
// nothing, when no thread could be started.
class JobStarter {
 public:
  virtual ~JobStarter() = default;
  virtual bool Start(PackJob job) = 0;
  // Stops the running job, if any, without waiting for it: when this returns
  // the job touches no file but to remove its own temporary file and a target
  // it made, and then ends.
  virtual void Cancel() = 0;
};

// What the dialog works through. All references must outlive the MainDialog.
struct DialogSeams {
  DialogWindow& window;
  FileSystem& fs;
  GameRegistry& registry;
  FolderBrowser& browser;
  JobStarter& jobs;
};

class MainDialog {
 public:
  explicit MainDialog(const DialogSeams& seams) : seams_(seams) {}

  // WM_INITDIALOG: detection, the chooser fill, fields 1051 and 1052.
  void Initialise();

  // WM_COMMAND. Returns the dialog's result: the notification code when it is
  // not 0 (no command runs), otherwise 0.
  int Command(int id, int notification);

  // "Exit", Escape and WM_CLOSE: delete the temporary pack file in "Random"
  // below the current folder (unless another run holds that folder's lock:
  // then the file is that run's) and end the dialog; the current folder stays
  // in "Random". A running job is cancelled first; it removes what it made, so
  // Exit leaves no partial pack: the target is as before, or a whole pack the
  // job had already moved in. Its outcome is not reported.
  void Close();

  // A job's outcome, back on the UI thread: re-arms button 1 and shows the
  // report box (owned by the dialog).
  void FinishJob(const JobOutcome& outcome);

  const std::string& game_folder() const { return game_folder_; }
  bool job_running() const { return job_running_; }

 private:
  void Generate();
  void CheckGroup(int all_box, int first, int last);
  // Empties the chooser and fills it from ListCustomScripts of the Game
  // folder, showing its warning in an unowned box with caption "Warning".
  // The chooser's text is not touched.
  void RefillScriptChooser();
  // "Add": the chooser's text is added to the Custom script list when it
  // names a file in the random folder below the current folder; otherwise
  // "File not found" (caption "Error").
  void AddCustomScript();
  // "Browse": the Game folder becomes field 1051's text, the browser opens
  // there, and its result (the chosen folder, or the same text after a
  // cancel) goes to the field and the Game folder; the chooser is refilled
  // from it. No probe runs: any folder is taken.
  void BrowseGameFolder();
  void RearmGenerate();

  DialogSeams seams_;
  std::string game_folder_;  // the process-wide Game folder
  bool job_running_ = false;
};

}  // namespace tolvenek
