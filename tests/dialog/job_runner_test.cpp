// The job runner with real threads: a job runs to its outcome and announces
// it; a job stopped at any step (the land-resources read, the target check,
// the header, a map read, the body, the replace) touches no file afterwards
// but to remove its own, and leaves the old pack or the whole new one. Also
// run under ThreadSanitizer (scripts/test-tsan.sh).
#include "app/job_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/letter_case.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_game.h"
#include "pack/pack_header.h"
#include "tests/support/byte_files.h"
#include "tests/support/drs_writer.h"
#include "tests/support/temp_folder.h"

namespace tolvenek {
namespace {

constexpr const char* kGame = "C:\\Games\\SWGB";
const std::string kRandom = std::string(kGame) + "\\random\\";
const std::string kOldPack = std::string(kPackBannerStart) + " an older pack */\r\n";

// Records every call that reaches it, one line each ("Write", "Sync", "Close"
// or the operation, a blank and the path), and can hold the job's thread in
// the `skip`+1-th call whose line starts with `hold_at` until Release().
class HoldingFileSystem : public FileSystem {
 public:
  explicit HoldingFileSystem(FileSystem& base) : base_(base) {}

  std::string hold_at;  // set before the job starts
  int skip = 0;

  // False when the job never came to the call (it ended before it).
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return held_changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    held_changed_.notify_all();
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, FsError* error) override {
    Arrive("OpenForReading " + path);
    std::unique_ptr<ReadableFile> file = base_.OpenForReading(path, error);
    return file ? std::make_unique<Reader>(std::move(file), *this, path) : nullptr;
  }
  FsError ProbeWritable(const std::string& path, bool* created) override {
    Arrive("ProbeWritable " + path);
    return base_.ProbeWritable(path, created);
  }
  std::unique_ptr<WritableFile> CreateForWriting(const std::string& path, FsError* error) override {
    Arrive("CreateForWriting " + path);
    std::unique_ptr<WritableFile> file = base_.CreateForWriting(path, error);
    return file ? std::make_unique<Writer>(std::move(file), *this) : nullptr;
  }
  FsError MoveFileOver(const std::string& from, const std::string& to) override {
    Arrive("MoveFileOver " + from);
    return base_.MoveFileOver(from, to);
  }
  FsError SyncFolder(const std::string& folder) override {
    Arrive("SyncFolder " + folder);
    return base_.SyncFolder(folder);
  }
  std::unique_ptr<FolderLock> LockFolder(const std::string& folder, FsError* error) override {
    Arrive("LockFolder " + folder);
    return base_.LockFolder(folder, error);
  }
  FsError RemoveFile(const std::string& path) override {
    Arrive("RemoveFile " + path);
    return base_.RemoveFile(path);
  }
  FsError ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    Arrive("ListFolder " + folder);
    return base_.ListFolder(folder, entries);
  }
  bool IsFolder(const std::string& path) override {
    Arrive("IsFolder " + path);
    return base_.IsFolder(path);
  }
  bool SetCurrentFolder(const std::string& path) override { return base_.SetCurrentFolder(path); }
  std::string CurrentFolder() override { return base_.CurrentFolder(); }

 private:
  class Reader : public ReadableFile {
   public:
    Reader(std::unique_ptr<ReadableFile> file, HoldingFileSystem& owner, std::string path)
        : file_(std::move(file)), owner_(owner), path_(std::move(path)) {}
    uint64_t Size() const override { return file_->Size(); }
    FsError ReadAt(uint64_t offset, size_t count, char* out, size_t* got) override {
      owner_.Arrive("ReadAt " + path_);
      return file_->ReadAt(offset, count, out, got);
    }

   private:
    std::unique_ptr<ReadableFile> file_;
    HoldingFileSystem& owner_;
    std::string path_;
  };

  class Writer : public WritableFile {
   public:
    Writer(std::unique_ptr<WritableFile> file, HoldingFileSystem& owner)
        : file_(std::move(file)), owner_(owner) {}
    FsError Write(std::string_view bytes) override {
      owner_.Arrive("Write");
      return file_->Write(bytes);
    }
    FsError Sync() override {
      owner_.Arrive("Sync");
      return file_->Sync();
    }
    FsError Close() override {
      owner_.Arrive("Close");
      return file_->Close();
    }

   private:
    std::unique_ptr<WritableFile> file_;
    HoldingFileSystem& owner_;
  };

  void Arrive(std::string line) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool hold = !held_ && !hold_at.empty() && line.rfind(hold_at, 0) == 0 && skip-- == 0;
    calls_.push_back(std::move(line));
    if (!hold) return;
    held_ = true;
    held_changed_.notify_all();
    held_changed_.wait(lock, [this] { return released_; });
  }

  FileSystem& base_;
  std::mutex mutex_;
  std::condition_variable held_changed_;
  bool held_ = false;
  bool released_ = false;
  std::vector<std::string> calls_;
};

PackJob Inputs(const std::string& output = "sample.rms") {
  PackJob inputs;
  inputs.game_folder = kGame;
  inputs.selection[0] = inputs.selection[1] = true;
  inputs.custom_names = {"a.rms", "b.rms"};
  inputs.output_name = output;
  return inputs;
}

// The pack the inputs make, by a job run on this thread.
std::string WholePack() {
  FakeFileSystem fs;
  MakeGameFolder(fs, kGame, {"a.rms", "b.rms"});
  EXPECT_FALSE(RunGenerationJob(fs, Inputs()).failed);
  return fs.Contents(kRandom + "sample.rms");
}

TEST(JobRunner, RunsAJobAndAnnouncesItsOutcomeOnce) {
  FakeFileSystem fs;
  MakeGameFolder(fs, kGame, {"a.rms", "b.rms"});
  JobRunner runner(fs);
  std::mutex mutex;
  std::condition_variable announced;
  int notifications = 0;
  runner.NotifyWith([&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++notifications;
    announced.notify_all();
  });
  for (int job = 1; job <= 2; ++job) {
    ASSERT_TRUE(runner.Start(Inputs()));
    {
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(
          announced.wait_for(lock, std::chrono::seconds(30), [&] { return notifications == job; }));
    }
    const std::optional<JobOutcome> outcome = runner.TakeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->failed) << outcome->message;
    EXPECT_EQ(outcome->message, kScriptGenerated);
    EXPECT_FALSE(runner.TakeOutcome());  // taken once
  }
  runner.CancelAndJoin();
  EXPECT_EQ(fs.Contents(kRandom + "sample.rms"), WholePack());
  EXPECT_FALSE(fs.FileExists(kRandom + "ZOQ_TMP_FILE.tmp"));
}

// The system's file system serves a held job and the UI thread at once, each
// with its own folder listings: names in another letter case resolve alike
// on both threads, and the job's pack names each script as it was given.
TEST(JobRunner, AJobOnTheSystemFileSystemRunsBesideTheUiThread) {
  TempFolder game("tolvenek-job-runner");
  game.Write("Data/GameData_X1.DRS", BuildDrsArchive({{kLandResourcesId, "land"}}));
  PackJob job;
  job.game_folder = game.path();
  job.output_name = "pack.rms";
  for (int n = 0; n < 200; ++n) {
    const std::string name = "Script" + std::to_string(n) + ".RMS";
    game.Write("Random/" + name, "<PLAYER_SETUP>\r\n");
    job.custom_names.push_back(AsciiLowered(name));
  }
  FileSystem& fs = SystemFileSystem();
  JobRunner runner(fs);
  std::atomic<bool> announced{false};
  runner.NotifyWith([&] { announced = true; });
  ASSERT_TRUE(runner.Start(job));
  const std::string wanted = JoinPath(game.path(), "random\\script7.rms");
  const std::string native = game / "Random/Script7.RMS";
  int looks = 0;
  do {
    const std::unique_ptr<FolderListingHold> hold = fs.HoldFolderListings();
    EXPECT_EQ(fs.DisplayPath(wanted), native);
    ++looks;
  } while (!announced);
  runner.CancelAndJoin();
  const std::optional<JobOutcome> outcome = runner.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->failed) << outcome->detailed;
  EXPECT_GT(looks, 0);
  EXPECT_NE(ReadBytes(game / "Random/pack.rms").find("script199.rms"), std::string::npos);
}

TEST(JobRunner, CancelAndJoinWithoutAJobReturns) {
  FakeFileSystem fs;
  JobRunner runner(fs);
  runner.CancelAndJoin();
  EXPECT_FALSE(runner.TakeOutcome());
}

struct StopCase {
  const char* step;
  std::string hold_at;
  int skip = 0;
  bool old_pack = true;         // a pack stands at the target before the job
  bool whole_new_pack = false;  // the job was past the point of no return
};

// Cancel arrives while the job's thread is inside the held call; the call
// ends, and from then on only removals reach the file system.
TEST(JobRunner, ACancelledJobTouchesNothingMoreAndLeavesNoPartialPack) {
  const std::string whole = WholePack();
  const StopCase cases[] = {
      {"land-resources read", "ReadAt C:\\Games\\SWGB\\data"},
      {"target check", "ProbeWritable", 0, /*old_pack=*/false},
      {"header write", "Write"},
      {"map read", "ReadAt " + kRandom + "a.rms", 0, /*old_pack=*/false},
      {"body write", "Write", 1},
      {"replace", "MoveFileOver", 0, true, /*whole_new_pack=*/true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.step);
    FakeFileSystem base;
    MakeGameFolder(base, kGame, {"a.rms", "b.rms"});
    if (c.old_pack) base.AddFile(kRandom + "sample.rms", kOldPack);
    HoldingFileSystem fs(base);
    fs.hold_at = c.hold_at;
    fs.skip = c.skip;
    std::atomic<int> notifications{0};
    JobRunner runner(fs);
    runner.NotifyWith([&] { ++notifications; });
    ASSERT_TRUE(runner.Start(Inputs()));
    if (!fs.WaitUntilHeld()) {
      ADD_FAILURE() << "the job never came to " << c.hold_at << ": "
                    << (fs.Release(), runner.CancelAndJoin(), runner.TakeOutcome()->message);
      continue;
    }

    // The cancel comes from another thread, as from the UI; a call that
    // writes holds it back until the call has ended.
    size_t calls_before_cancel_returned = 0;
    std::atomic<bool> cancelling{false};
    std::thread ui([&] {
      cancelling = true;
      runner.Cancel();
      calls_before_cancel_returned = fs.Calls().size();
    });
    // On a loaded machine the UI thread may not have run at all yet: the
    // held call is let go only once the cancel has surely raised its flag.
    while (!cancelling) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs.Release();
    ui.join();
    runner.CancelAndJoin();

    const std::vector<std::string> calls = fs.Calls();
    for (size_t i = calls_before_cancel_returned; i < calls.size(); ++i) {
      EXPECT_TRUE(calls[i].rfind("RemoveFile ", 0) == 0 || calls[i] == "Close" ||
                  (c.whole_new_pack && calls[i].rfind("SyncFolder ", 0) == 0))
          << "after the cancel: " << calls[i];
    }
    EXPECT_EQ(notifications, 1);
    const std::optional<JobOutcome> outcome = runner.TakeOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->failed, !c.whole_new_pack) << outcome->message;
    EXPECT_FALSE(base.FileExists(kRandom + "ZOQ_TMP_FILE.tmp"));
    if (c.whole_new_pack) {
      EXPECT_EQ(base.Contents(kRandom + "sample.rms"), whole);
    } else if (c.old_pack) {
      EXPECT_EQ(base.Contents(kRandom + "sample.rms"), kOldPack);
    } else {
      EXPECT_FALSE(base.FileExists(kRandom + "sample.rms"));
    }
  }
}

}  // namespace
}  // namespace tolvenek
