// The file system a job works through, so that a job can be stopped from the
// UI thread: after Cancel() returns, no call that creates, writes over or
// moves a file is running or will run, and no file is opened, read, listed or
// locked any more (they fail with kIo). Removals still pass, so the job can
// take away its own temporary file on its way out.
//
// Thread safety: Cancel() and cancelled() may be called from any thread; every
// other call comes from the job's thread. Each creating, writing or moving
// call holds a lock that Cancel() also takes.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tolvenek {

class CancellableFileSystem : public FileSystem {
 public:
  explicit CancellableFileSystem(FileSystem& base) : base_(base) {}

  // Waits for a creating, writing or moving call in flight to end; every call
  // but RemoveFile and SyncFolder that starts after the flag is raised fails,
  // whoever gets the lock first.
  void Cancel() {
    cancelled_ = true;
    std::lock_guard<std::mutex> wait_for_the_call_in_flight(mutex_);
  }
  bool cancelled() const { return cancelled_; }

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, FsError* error) override {
    if (cancelled_) {
      *error = FsError::kIo;
      return nullptr;
    }
    std::unique_ptr<ReadableFile> file = base_.OpenForReading(path, error);
    return file ? std::make_unique<Reader>(std::move(file), cancelled_) : nullptr;
  }
  FsError ProbeWritable(const std::string& path, bool* exists) override {
    std::lock_guard<std::mutex> lock(mutex_);
    *exists = false;
    return cancelled_ ? FsError::kIo : base_.ProbeWritable(path, exists);
  }
  // Only a hint; like an open, it is not passed on after a cancel.
  void ForgetCachedBytes(const std::string& path) override {
    if (!cancelled_) base_.ForgetCachedBytes(path);
  }
  std::unique_ptr<WritableFile> CreateForWriting(const std::string& path, FsError* error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) {
      *error = FsError::kIo;
      return nullptr;
    }
    std::unique_ptr<WritableFile> file = base_.CreateForWriting(path, error);
    return file ? std::make_unique<Writer>(std::move(file), *this) : nullptr;
  }
  FsError MoveFileOver(const std::string& from, const std::string& to) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_ ? FsError::kIo : base_.MoveFileOver(from, to);
  }
  // Makes a move already done durable; it changes no name.
  FsError SyncFolder(const std::string& folder) override { return base_.SyncFolder(folder); }
  std::unique_ptr<FolderLock> LockFolder(const std::string& folder, FsError* error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) {
      *error = FsError::kIo;
      return nullptr;
    }
    return base_.LockFolder(folder, error);
  }
  FsError RemoveFile(const std::string& path) override { return base_.RemoveFile(path); }
  FsError ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    return cancelled_ ? FsError::kIo : base_.ListFolder(folder, entries);
  }
  bool IsFolder(const std::string& path) override { return !cancelled_ && base_.IsFolder(path); }
  bool SetCurrentFolder(const std::string& path) override {
    return !cancelled_ && base_.SetCurrentFolder(path);
  }
  std::string CurrentFolder() override { return base_.CurrentFolder(); }
  std::string DisplayPath(const std::string& path) override { return base_.DisplayPath(path); }
  std::optional<std::string> AnsiName(const std::string& name) override {
    return base_.AnsiName(name);
  }
  std::unique_ptr<FolderListingHold> HoldFolderListings() override {
    return base_.HoldFolderListings();
  }

 private:
  // Reads of a file opened before the cancel fail after it.
  class Reader : public ReadableFile {
   public:
    Reader(std::unique_ptr<ReadableFile> file, const std::atomic<bool>& cancelled)
        : file_(std::move(file)), cancelled_(cancelled) {}
    uint64_t Size() const override { return file_->Size(); }
    FsError ReadAt(uint64_t offset, size_t count, char* out, size_t* got) override {
      *got = 0;
      return cancelled_ ? FsError::kIo : file_->ReadAt(offset, count, out, got);
    }
    std::unique_ptr<HeldBytes> MapWhole(bool touch_all) override {
      return cancelled_ ? nullptr : file_->MapWhole(touch_all);
    }

   private:
    std::unique_ptr<ReadableFile> file_;
    const std::atomic<bool>& cancelled_;
  };

  // Writes to a file made before the cancel fail after it, too.
  class Writer : public WritableFile {
   public:
    Writer(std::unique_ptr<WritableFile> file, CancellableFileSystem& owner)
        : file_(std::move(file)), owner_(owner) {}
    FsError Write(std::string_view bytes) override {
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      return owner_.cancelled_ ? FsError::kIo : file_->Write(bytes);
    }
    FsError WriteGathered(const std::string_view* pieces, size_t count) override {
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      return owner_.cancelled_ ? FsError::kIo : file_->WriteGathered(pieces, count);
    }
    FsError Sync() override {
      std::lock_guard<std::mutex> lock(owner_.mutex_);
      return owner_.cancelled_ ? FsError::kIo : file_->Sync();
    }
    FsError Close() override { return file_->Close(); }

   private:
    std::unique_ptr<WritableFile> file_;
    CancellableFileSystem& owner_;
  };

  FileSystem& base_;
  std::mutex mutex_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace tolvenek
