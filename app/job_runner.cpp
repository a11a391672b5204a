#include "app/job_runner.h"

#include <new>
#include <system_error>
#include <utility>

#include "base/status_record.h"

namespace tolvenek {

bool JobRunner::Start(PackJob job) {
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_.reset();
  }
  try {
    job_fs_ = std::make_unique<CancellableFileSystem>(fs_);
    stop_ = false;
    thread_ = std::thread(&JobRunner::Run, this, std::move(job));
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void JobRunner::Cancel() {
  stop_ = true;
  if (job_fs_) job_fs_->Cancel();
}

void JobRunner::CancelAndJoin() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

std::optional<JobOutcome> JobRunner::TakeOutcome() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<JobOutcome> taken = std::move(outcome_);
  outcome_.reset();
  return taken;
}

void JobRunner::Run(PackJob job) noexcept {
  JobOutcome outcome;
  try {
    outcome = RunGenerationJob(*job_fs_, job, &stop_);
  } catch (...) {
    outcome.failed = true;
    outcome.message = kNotEnoughMemory;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = std::move(outcome);
  }
  if (notify_) {
    try {
      notify_();
    } catch (...) {
      // Nobody to tell; the outcome waits for TakeOutcome.
    }
  }
}

}  // namespace tolvenek
