// Small fakes of the dialog's other seams: the registry, the folder browser
// and the worker start. Each records its calls; one told it must not be
// called fails the test when it is.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_dialog.h"
#include "platform/folder_browser.h"
#include "platform/registry.h"

namespace tolvenek {

class FakeRegistry : public GameRegistry {
 public:
  std::string game_path;  // "" is a missing key or value
  int reads = 0;
  std::string ReadGamePath() override {
    ++reads;
    return game_path;
  }
};

class FakeFolderBrowser : public FolderBrowser {
 public:
  bool must_not_be_called = false;
  std::optional<std::string> choice;  // nullopt: the player cancels
  std::vector<std::string> calls;     // where it opened

  std::string PickFolder(const std::string& start) override {
    if (must_not_be_called) ADD_FAILURE() << "the folder browser was opened at " << start;
    calls.push_back(start);
    return choice ? *choice : start;
  }
};

// Starts nothing: keeps each job value so a test can look at it, run the job
// itself and hand the outcome back with MainDialog::FinishJob.
class FakeJobStarter : public JobStarter {
 public:
  bool must_not_be_called = false;
  bool refuse = false;  // as if no thread could be started
  std::vector<PackJob> started;
  std::function<void(const PackJob&)> on_start;  // runs inside Start

  bool Start(PackJob job) override {
    if (must_not_be_called) ADD_FAILURE() << "a job was started";
    if (on_start) on_start(job);
    if (refuse) return false;
    started.push_back(std::move(job));
    return true;
  }
  int cancelled = 0;
  void Cancel() override { ++cancelled; }
};

}  // namespace tolvenek
