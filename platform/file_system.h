// The file seam: everything Tolvenek does to disk goes through FileSystem, so
// the core never includes a platform header and tests can swap in a fake or a
// wrapper that fails on demand.
//
// Paths follow the game's conventions on every platform: '\' and '/' both
// separate folders, names match without regard to letter case, and a relative
// path is resolved against the current folder. The POSIX implementation
// emulates this (and maps "C:\..." into the Wine prefix); the Win32 one gets
// it from the system.
//
// The current folder is the process's, shared by every thread, and the UI
// thread moves it ("Browse", detection, "Exit"): code that may run while it
// moves (a job on its own thread) uses absolute paths only, made once before
// it starts (EnterGameFolder, MakePackPaths).
//
// Thread safety: the UI thread and a job's thread may call the system's
// FileSystem at once. Beyond what the system keeps, its only state is the
// listings each FolderListingHold owns: a hold serves the thread that took it
// and no other, is let go on that thread, and must not outlive its FileSystem;
// the table of live holds is guarded by a lock. A ReadableFile,
// WritableFile or FolderLock is used by one thread at a time. Wrappers say
// what they add (app/cancellable_file_system.h); the test fakes are for one
// thread unless they say otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvenek {

enum class FsError {
  kOk,
  kNotFound,      // the file does not exist
  kPathNotFound,  // a folder on the way does not exist
  kAccessDenied,
  kIsFolder,  // a file was wanted, a folder stands there
  kNoSpace,
  kTooLarge,
  kNotRegular,   // a FIFO, a device or a socket stands there, never opened
  kBusy,         // another holder has the lock
  kNameTooLong,  // a name or path longer than the system takes
  kLinkLoop,     // symbolic links that lead round in a circle, or too many of them
  kTooManyOpen,  // the process or the system has too many files open
  kNoMemory,     // the system found no memory for the call
  kIo,           // the device failed to read or write
  kOther,        // a failure the system names in no way we know
};

// A short lower-case reason for messages: "disk full", "access denied", ...
std::string_view DescribeFsError(FsError error);

// A file's bytes held whole in memory, for as long as this lives.
class HeldBytes {
 public:
  virtual ~HeldBytes() = default;
  virtual std::string_view bytes() const = 0;
  // False once the file was found to have shrunk under bytes that are mapped
  // rather than read: the lost part reads as zero bytes, so the bytes must
  // not be used. Check it after the last use.
  virtual bool Intact() const { return true; }
};

// Memory that the caller fills with the bytes of a small file, then holds:
// bytes() is the whole room.
class HeldRoom : public HeldBytes {
 public:
  virtual char* data() = 0;
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual uint64_t Size() const = 0;
  // Reads up to `count` bytes at `offset` into `out`; `*got` receives the number
  // read, fewer only at the end of the file. kOk unless the read itself failed.
  virtual FsError ReadAt(uint64_t offset, size_t count, char* out, size_t* got) = 0;
  // All Size() bytes mapped into memory, without copying them, where the
  // system can do that safely (a file that shrinks while mapped must not end
  // the program); null otherwise, and the caller reads instead. `touch_all`
  // asks for every page at once, for bytes that will all be used.
  virtual std::unique_ptr<HeldBytes> MapWhole(bool /*touch_all*/) { return nullptr; }
  // Memory to read `size` bytes of this file into, or null when memory runs
  // out. On the heap unless the system keeps a better place.
  virtual std::unique_ptr<HeldRoom> TakeRoom(size_t size);
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Every byte or an error; a failed write may have written part of `bytes`.
  virtual FsError Write(std::string_view bytes) = 0;
  // Writes the pieces in order, as Write would one after another, but may hand
  // them to the system in one call.
  virtual FsError WriteGathered(const std::string_view* pieces, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (FsError error = Write(pieces[i]); error != FsError::kOk) return error;
    }
    return FsError::kOk;
  }
  // Flushes to stable storage, so a crash after it leaves the bytes on disk.
  virtual FsError Sync() = 0;
  // Closes once; later calls return kOk. The destructor closes without checking.
  virtual FsError Close() = 0;
};

// Held while one run writes into a folder; the destructor lets go. A lock
// also ends with its process, so a killed run never blocks the next one.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

struct FolderEntry {
  std::string name;
  bool is_folder = false;
};

// Held by a job while it runs; see FileSystem::HoldFolderListings.
class FolderListingHold {
 public:
  virtual ~FolderListingHold() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Where names are matched whatever their letter case by reading folders
  // (POSIX), the calling thread reads each folder's listing once while the
  // returned hold lives, instead of once per name; a job takes one so that
  // thousands of names cost one listing. The hold owns those listings; one
  // taken while the thread already holds one adds nothing. A file that another program creates
  // meanwhile under another letter case may then be missed. Null where there
  // is nothing to hold.
  virtual std::unique_ptr<FolderListingHold> HoldFolderListings() { return nullptr; }

  // The calling job is about to hold up to `count` files open at once (a
  // mapped file stays open while it is held), and has no other thread yet.
  // Where the table of open files grows in steps that each wait for every
  // other thread of the process (POSIX), room for them is made now, while
  // that costs nothing; memory kept for small files read whole is sized to
  // the count as well.
  virtual void ExpectOpenFiles(size_t /*count*/) {}
  // The calling job has read every file it holds: memory kept ready for
  // more of them may go back to the system.
  virtual void DoneReading() {}

  // Opens a regular file only, and never waits doing so: anything else (a
  // FIFO, a device) gives kNotRegular, a folder kIsFolder. Null and `*error`
  // set when the file cannot be opened for reading.
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, FsError* error) = 0;

  // Tells whether a new file could take `path`'s place, without creating or
  // changing anything: an existing file must be a regular file that opens for
  // appending (it is closed again, its bytes untouched); for an absent one its
  // folder must let us create files. `*exists` says which case it was.
  virtual FsError ProbeWritable(const std::string& path, bool* exists) = 0;

  // A hint that the bytes of the regular file at `path` will not be read
  // again: the system may drop its cached copy of them. Nothing changes on
  // the disk; a missing file, or anything but a regular file, is left alone.
  virtual void ForgetCachedBytes(const std::string& /*path*/) {}

  // Creates `path` as a new file, open for writing. Whatever stood at the name
  // (a stale file, a link of any kind, a FIFO) is removed first and never
  // written through; when it cannot be removed, or is a folder, the call fails.
  virtual std::unique_ptr<WritableFile> CreateForWriting(const std::string& path,
                                                         FsError* error) = 0;

  // Moves `from` over `to` in one step, replacing an existing `to`, whose
  // permission bits the moved file takes. (Not named ReplaceFile: <windows.h>
  // makes that a macro.)
  virtual FsError MoveFileOver(const std::string& from, const std::string& to) = 0;

  // Makes the names in `folder` durable (after MoveFileOver), so a crash
  // cannot bring back the old file.
  virtual FsError SyncFolder(const std::string& folder) = 0;

  // Takes the one writer's lock of `folder` without waiting: kBusy when another
  // run (this process or another) holds it. Both systems lock byte 0 of the
  // file kFolderLockName in the folder, so the Windows program under Wine and
  // tolvenek-cli shut each other out; that file is made when missing and never
  // deleted. On Windows it is also opened without sharing; on POSIX the folder
  // itself is flock'ed as well, and where the file cannot be made (a folder
  // nobody may write in) that is the whole lock.
  virtual std::unique_ptr<FolderLock> LockFolder(const std::string& folder, FsError* error) = 0;

  virtual FsError RemoveFile(const std::string& path) = 0;

  // The entries of `folder` ("." and ".." left out), in the order the system
  // gives them. On a failure part way, `entries` keeps what was found.
  virtual FsError ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) = 0;

  virtual bool IsFolder(const std::string& path) = 0;

  // The process-wide current folder. SetCurrentFolder returns false and leaves
  // it unchanged when `path` cannot be entered.
  virtual bool SetCurrentFolder(const std::string& path) = 0;
  virtual std::string CurrentFolder() = 0;

  // `path` as the system itself spells it, for showing to the player.
  virtual std::string DisplayPath(const std::string& path) { return path; }

  // A file name as the game and the dialog spell it, in the Windows ANSI code
  // page (one byte a character), or nullopt when it has a character that code
  // page cannot hold. Names on Windows are in that code page already.
  virtual std::optional<std::string> AnsiName(const std::string& name) { return name; }
};

inline constexpr std::string_view kFolderLockName = "ZOQ_TMP_LOCK.tmp";

// Room for `size` bytes on the heap, or null when memory runs out.
std::unique_ptr<HeldRoom> TakeHeapRoom(size_t size);

// All of `file`'s bytes: mapped where it can be, else read into memory. Null
// when they cannot be read whole: `*error` says why, or is kOk when the file
// delivered fewer bytes than its size. Throws std::bad_alloc when memory runs
// out.
std::unique_ptr<HeldBytes> HoldWhole(ReadableFile& file, FsError* error);

// `folder` and `name` joined with one '\' (none added when `folder` is empty or
// already ends in a separator).
std::string JoinPath(std::string_view folder, std::string_view name);

// The names between the separators of `path` ('\\' and '/'), empty ones left
// out: "C:\\a//b\\" gives "C:", "a", "b".
std::vector<std::string_view> PathParts(std::string_view path);

// True when `path` is relative and never climbs: no drive, no leading
// separator, no "." or ".." part. Such a path stays inside its base folder.
bool StaysInsideFolder(std::string_view path);

// The real file system of the platform the program runs on.
FileSystem& SystemFileSystem();

}  // namespace tolvenek
