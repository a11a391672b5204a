// Runs the dialog's generation jobs, one at a time, each on a thread the
// runner owns and joins: nothing of a job outlives its runner.
//
// Thread safety: Start, Cancel, CancelAndJoin and TakeOutcome are called from
// one thread (the UI thread); the job's thread only runs the job and then the
// notify callback.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/cancellable_file_system.h"
#include "app/generation_job.h"
#include "app/main_dialog.h"

namespace tolvenek {

class JobRunner : public JobStarter {
 public:
  // Runs on the job's thread once its outcome is ready for TakeOutcome, as
  // the last thing the thread does. It only wakes the UI thread (the Win32
  // program posts WM_APP + 1); it must not wait for the UI thread.
  using Notify = std::function<void()>;

  // `fs` must outlive the runner.
  explicit JobRunner(FileSystem& fs) : fs_(fs) {}
  ~JobRunner() override { CancelAndJoin(); }
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Where finished jobs are announced; set before the first Start.
  void NotifyWith(Notify notify) { notify_ = std::move(notify); }

  // Starts `job` on a new thread, after joining the thread of the job
  // before it (whose outcome has been taken, so it has ended or is ending).
  // False, with nothing started, when no thread could be made.
  bool Start(PackJob job) override;

  // Stops the running job at once: when this returns the job creates, writes,
  // moves, opens or reads no file any more; it removes what it made and ends
  // by itself. Its outcome is still announced. Returns without waiting.
  void Cancel() override;

  // Cancel(), then waits for the job's thread to end.
  void CancelAndJoin();

  // The finished job's outcome, once; nothing while a job runs or after the
  // outcome was taken.
  std::optional<JobOutcome> TakeOutcome();

 private:
  void Run(PackJob job) noexcept;

  FileSystem& fs_;
  Notify notify_;
  std::thread thread_;
  std::unique_ptr<CancellableFileSystem> job_fs_;  // the running job's
  StopFlag stop_{false};
  std::mutex mutex_;                   // guards outcome_
  std::optional<JobOutcome> outcome_;  // set by the job's thread
};

}  // namespace tolvenek
