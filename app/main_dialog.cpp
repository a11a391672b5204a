#include "app/main_dialog.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/letter_case.h"
#include "install/custom_scripts.h"
#include "install/game_folder.h"
#include "pack/build_pack.h"

namespace tolvenek {

void MainDialog::Initialise() {
  game_folder_ = DetectGameFolder(seams_.fs, seams_.registry);
  RefillScriptChooser();
  seams_.window.SetItemText(kGameFolderFieldId, game_folder_);
  seams_.window.SetItemText(kOutputNameFieldId, kDefaultOutputName);
}

int MainDialog::Command(int id, int notification) {
  if (notification != 0) return notification;
  switch (id) {
    case kGenerateButtonId:
      Generate();
      break;
    case kExitButtonId:
      Close();
      break;
    case kCheckBlindRandomId:
      CheckGroup(id, kBlindRandomFirst, kBlindRandomLast);
      break;
    case kCheckLocaleId:
      CheckGroup(id, kLocaleFirst, kLocaleLast);
      break;
    case kAddButtonId:
      AddCustomScript();
      break;
    case kBrowseButtonId:
      BrowseGameFolder();
      break;
    default:
      break;  // a map box, or anything else: nothing to do
  }
  return 0;
}

void MainDialog::Generate() {
  // The dialog manager may send id 1 for Enter even while the default button
  // is disabled, so the running job, not only the button, guards this.
  if (job_running_) return;
  DialogWindow& window = seams_.window;

  // One value holds everything the job reads, so "Add", "Browse" and "Exit"
  // during the job can neither change the pack nor move where it goes.
  PackJob job;
  for (int i = 0; i < kBuiltinMapCount; ++i) {
    job.selection[size_t(i)] = window.IsChecked(kFirstMapBoxId + i);
  }
  const int custom_count = window.ListCount(kCustomScriptListId);
  for (int i = 0; i < custom_count; ++i) {
    job.custom_names.push_back(window.ListString(kCustomScriptListId, i));
  }
  job.output_name = window.GetItemText(kOutputNameFieldId);
  game_folder_ = window.GetItemText(kGameFolderFieldId);
  job.game_folder = EnterGameFolder(seams_.fs, game_folder_);

  // The player's own script at the name is replaced only when they say so;
  // the job would refuse it otherwise. (A name the job refuses anyway is not
  // asked about.)
  const std::string& name = job.output_name;
  const PackPaths paths = MakePackPaths(job.game_folder, name);
  if (!name.empty() && name.size() <= kMaxOutputNameLength && CheckOutputName(name).ok() &&
      IsPlayersOwnFile(seams_.fs, paths.target)) {
    if (!window.AskYesNo(paths.shown_target + std::string(kReplaceQuestionTail), "Tolvenek")) {
      return;  // nothing started; button 1 as it was
    }
    job.replace_any = true;
  }

  window.EnableItem(kGenerateButtonId, false);
  window.SetItemText(kGenerateButtonId, kGeneratingCaption);
  job_running_ = true;
  if (!seams_.jobs.Start(std::move(job))) {
    job_running_ = false;
    RearmGenerate();
    window.ShowMessage(kCannotStartJob, "Error", MessageIcon::kError, /*owned=*/true);
  }
}

void MainDialog::RearmGenerate() {
  seams_.window.EnableItem(kGenerateButtonId, true);
  seams_.window.SetItemText(kGenerateButtonId, kGenerateCaption);
}

void MainDialog::FinishJob(const JobOutcome& outcome) {
  if (!job_running_) return;  // a cancelled job's late outcome
  job_running_ = false;
  RearmGenerate();
  if (outcome.failed) {
    seams_.window.ShowMessage(outcome.message, "Error", MessageIcon::kError, /*owned=*/true);
  } else {
    seams_.window.ShowMessage(kScriptGenerated, "Tolvenek", MessageIcon::kInformation,
                              /*owned=*/true);
  }
}

void MainDialog::RefillScriptChooser() {
  DialogWindow& window = seams_.window;
  for (int count = window.ListCount(kScriptChooserId); count > 0; --count) {
    window.DeleteListString(kScriptChooserId, 0);
  }
  const ScriptListing listing = ListCustomScripts(seams_.fs, game_folder_);
  if (!listing.warning.empty()) {
    window.ShowMessage(listing.warning, "Warning", MessageIcon::kWarning, /*owned=*/false);
  }
  for (const std::string& name : listing.names) window.AddListString(kScriptChooserId, name);
}

void MainDialog::AddCustomScript() {
  DialogWindow& window = seams_.window;
  const std::string name = window.GetItemText(kScriptChooserId);
  if (CustomScriptExists(seams_.fs, seams_.fs.CurrentFolder(), name)) {
    window.AddListString(kCustomScriptListId, name);
  } else {
    window.ShowMessage(kFileNotFound, "Error", MessageIcon::kError, /*owned=*/true);
  }
}

void MainDialog::BrowseGameFolder() {
  DialogWindow& window = seams_.window;
  game_folder_ = window.GetItemText(kGameFolderFieldId);
  const std::string chosen = seams_.browser.PickFolder(game_folder_);
  window.SetItemText(kGameFolderFieldId, chosen);
  game_folder_ = chosen;
  RefillScriptChooser();
}

void MainDialog::CheckGroup(int all_box, int first, int last) {
  const bool checked = seams_.window.IsChecked(all_box);
  for (int id = first; id <= last; ++id) seams_.window.SetChecked(id, checked);
}

void MainDialog::Close() {
  // First, so that the job writes nothing more in the folder cleaned below;
  // it takes away its own files (the entry waits for it after the dialog).
  if (job_running_) {
    seams_.jobs.Cancel();
    job_running_ = false;  // cancelled: its outcome is not reported
  }
  FileSystem& fs = seams_.fs;
  fs.SetCurrentFolder("Random");
  // A temporary file that no run is writing is a killed run's leftover. One
  // that another run (another dialog, tolvenek-cli) is writing is not ours.
  // Without one, the folder is not locked: the lock would leave its file.
  std::vector<FolderEntry> entries;
  fs.ListFolder(".", &entries);
  const bool leftover = std::any_of(entries.begin(), entries.end(), [](const FolderEntry& e) {
    return !e.is_folder && EqualIgnoringCase(e.name, kTempPackName);
  });
  FsError error = FsError::kOk;
  if (leftover) {
    if (const std::unique_ptr<FolderLock> lock = fs.LockFolder(".", &error)) {
      fs.RemoveFile(std::string(kTempPackName));
    }
  }
  seams_.window.EndDialog();
}

}  // namespace tolvenek
