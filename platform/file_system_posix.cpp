// POSIX file system with the game's Windows path conventions emulated: '\'
// separates folders, names match whatever their letter case, and "C:\..."
// lies in the Wine prefix (where Windows programs of the game live on Linux).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/code_page.h"
#include "base/letter_case.h"
#include "platform/file_system.h"
#include "platform/held_room_posix.h"
#include "platform/mapped_file_posix.h"
#include "platform/wine_prefix.h"

namespace tolvenek {

namespace {

FsError FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FsError::kNotFound;
    case ENOTDIR:
      return FsError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return FsError::kAccessDenied;
    case EISDIR:
      return FsError::kIsFolder;
    case ENOSPC:
    case EDQUOT:
      return FsError::kNoSpace;
    case EFBIG:
      return FsError::kTooLarge;
    case ENAMETOOLONG:
      return FsError::kNameTooLong;
    case ELOOP:
      return FsError::kLinkLoop;
    case EMFILE:
    case ENFILE:
      return FsError::kTooManyOpen;
    case ENOMEM:
      return FsError::kNoMemory;
    case EIO:
      return FsError::kIo;
    default:
      return FsError::kOther;
  }
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

// The entry of `folder` that matches `name` whatever its case (the smallest
// one when several do, so the choice never depends on the listing order), or
// `name` itself when none does.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return name;
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    if (SameIgnoringCase(name, entry->d_name) && (best.empty() || best > entry->d_name)) {
      best = entry->d_name;
    }
  }
  closedir(dir);
  return best.empty() ? name : best;
}

void AppendPart(std::string* path, std::string_view part) {
  if (!path->empty() && path->back() != '/') *path += '/';
  *path += part;
}

// `parts` resolved one by one below `resolved`: each as spelt when it exists
// so, else as MatchInFolder finds it.
std::string ResolveParts(std::string resolved, const std::vector<std::string_view>& parts) {
  for (const std::string_view part_view : parts) {
    const std::string part(part_view);
    std::string candidate = resolved;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    if (part != "." && part != ".." && !Exists(candidate + part)) {
      candidate += MatchInFolder(resolved, part);
    } else {
      candidate += part;
    }
    resolved = candidate;
  }
  return resolved;
}

// A folder's names as listed once, found whatever their letter case. Open
// addressing over a power-of-two table of slots, with the names in one block:
// a lookup among thousands of names costs a cache miss or two, where a
// node-based map costs several and a division per node.
class FolderNames {
 public:
  void Add(std::string_view name) {
    const uint32_t index = uint32_t(entries_.size());
    entries_.push_back({uint32_t(text_.size()), uint32_t(name.size()), kNone});
    text_ += name;
    if (2 * entries_.size() > slots_.size()) Grow();
    Place(index);
  }

  // `name` itself when it is listed so; else the listed name equal to it
  // ignoring case (the smallest when several are); else empty.
  std::string_view Match(std::string_view name) const {
    if (slots_.empty()) return {};
    const uint64_t hash = Hash(name);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (slot.first == kNone) return {};
      if (slot.hash != hash || !EqualIgnoringCase(Name(slot.first), name)) continue;
      for (uint32_t e = slot.first; e != kNone; e = entries_[e].next) {
        if (Name(e) == name) return name;
      }
      return Name(slot.chosen);
    }
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Entry {
    uint32_t at, size;
    uint32_t next;  // the next name equal to this one ignoring case
  };
  struct Slot {
    uint64_t hash = 0;
    uint32_t first = kNone;   // the names of one lower-cased form, chained
    uint32_t chosen = kNone;  // the smallest of them
  };

  // FNV-1a over the lower-cased bytes.
  static uint64_t Hash(std::string_view name) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ uint8_t(AsciiLower(c))) * 1099511628211ull;
    return hash;
  }
  size_t Mask() const { return slots_.size() - 1; }
  std::string_view Name(uint32_t e) const {
    return {text_.data() + entries_[e].at, entries_[e].size};
  }

  void Place(uint32_t index) {
    const std::string_view name = Name(index);
    const uint64_t hash = Hash(name);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      Slot& slot = slots_[i];
      if (slot.first == kNone) {
        slot = {hash, index, index};
        return;
      }
      if (slot.hash != hash || !EqualIgnoringCase(Name(slot.first), name)) continue;
      entries_[index].next = slot.first;
      slot.first = index;
      if (name < Name(slot.chosen)) slot.chosen = index;
      return;
    }
  }

  void Grow() {
    slots_.assign(std::max<size_t>(64, slots_.size() * 2), Slot{});
    for (uint32_t e = 0; e + 1 < entries_.size(); ++e) entries_[e].next = kNone;
    for (uint32_t e = 0; e + 1 < entries_.size(); ++e) Place(e);
  }

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

// A folder as a held job knows it: where it resolved to, and its names as
// listed once.
struct KnownFolder {
  std::string native;
  bool listed = false;
  FolderNames names;
};

// What a held job has learnt: the folders by their resolved spelling, and by
// the text that named them. Owned by the job's hold, used by its thread only.
struct ListingCache {
  std::unordered_map<std::string, KnownFolder> folders;
  std::unordered_map<std::string, const KnownFolder*> by_text;
  // The folder text met last, since a job names its scripts one folder at a time.
  std::string last_text;
  const KnownFolder* last = nullptr;
};

KnownFolder& KnowFolder(ListingCache& cache, const std::string& as_spelt,
                        const std::string& resolved, const std::vector<std::string_view>& parts) {
  const auto known = cache.folders.find(as_spelt);
  if (known != cache.folders.end()) return known->second;
  KnownFolder folder;
  folder.native = parts.empty() || Exists(as_spelt) ? as_spelt : ResolveParts(resolved, parts);
  if (DIR* dir = opendir(folder.native.empty() ? "." : folder.native.c_str())) {
    folder.listed = true;
    while (const dirent* entry = readdir(dir)) folder.names.Add(entry->d_name);
    closedir(dir);
  }
  return cache.folders.emplace(as_spelt, std::move(folder)).first->second;
}

// `name` in `folder`, as the folder's listing knows it: as spelt when it is
// listed so or not at all (perhaps made since), else as listed.
std::string NativeName(const KnownFolder& folder, std::string_view name) {
  const std::string_view match = folder.listed ? folder.names.Match(name) : std::string_view();
  const std::string_view part = match.empty() ? name : match;
  std::string native;
  native.reserve(folder.native.size() + 1 + part.size());  // one allocation, not two
  native = folder.native;
  AppendPart(&native, part);
  return native;
}

// The POSIX path for one of ours; `cache` is the calling thread's held
// listings, or null.
std::string ResolveNative(const std::string& path, ListingCache* cache) {
  // A held job names many files in few folders: once a folder's text is
  // known, a name in it costs two lookups.
  size_t cut = path.size();
  while (cut > 0 && path[cut - 1] != '\\' && path[cut - 1] != '/') --cut;
  cut = cut == 0 ? std::string::npos : cut - 1;  // where the last separator stands
  const bool held = cache != nullptr && cut != std::string::npos && cut + 1 < path.size() &&
                    path.compare(cut + 1, std::string::npos, ".") != 0 &&
                    path.compare(cut + 1, std::string::npos, "..") != 0;
  if (held) {
    const std::string_view text = std::string_view(path).substr(0, cut);
    if (cache->last && text == cache->last_text) {
      return NativeName(*cache->last, std::string_view(path).substr(cut + 1));
    }
    const auto known = cache->by_text.find(std::string(text));
    if (known != cache->by_text.end()) {
      cache->last_text = text;
      cache->last = known->second;
      return NativeName(*known->second, std::string_view(path).substr(cut + 1));
    }
  }

  std::string rest = path;
  std::string resolved;
  if (rest.size() >= 3 && rest[1] == ':' && (rest[2] == '\\' || rest[2] == '/')) {
    const std::string drive = std::string(1, AsciiLower(rest[0])) + ":";
    resolved = WinePrefix() + "/dosdevices/" + drive;
    if (drive == "c:" && !Exists(resolved)) resolved = WinePrefix() + "/drive_c";
    rest = rest.substr(3);
  } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
    resolved = "/";
  }
  std::vector<std::string_view> parts = PathParts(rest);
  if (parts.empty()) return resolved.empty() ? "." : resolved;
  std::string as_spelt = resolved;
  for (const std::string_view part : parts) AppendPart(&as_spelt, part);

  if (held && parts.back() == path.substr(cut + 1)) {
    // A held job lists each folder once and answers every later name in it
    // from that listing, without a look at the disk.
    const std::string last(parts.back());
    parts.pop_back();
    std::string folder_as_spelt = resolved;
    for (const std::string_view part : parts) AppendPart(&folder_as_spelt, part);
    const KnownFolder& folder = KnowFolder(*cache, folder_as_spelt, resolved, parts);
    cache->by_text.emplace(path.substr(0, cut), &folder);
    return NativeName(folder, last);
  }

  // Most paths name every part as it is spelt on disk: one look settles them.
  if (Exists(as_spelt)) return as_spelt;
  const std::string native = ResolveParts(resolved, parts);
  return native.empty() ? "." : native;
}

class PosixReadableFile : public ReadableFile {
 public:
  PosixReadableFile(int fd, uint64_t size)
      : file_(std::make_shared<FileHandle>(fd)), fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  FsError ReadAt(uint64_t offset, size_t count, char* out, size_t* got) override {
    *got = 0;
    while (*got < count) {
      const ssize_t n = pread(fd_, out + *got, count - *got, off_t(offset + *got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FromErrno(errno);
      if (n == 0) break;
      *got += size_t(n);
    }
    return FsError::kOk;
  }
  std::unique_ptr<HeldBytes> MapWhole(bool touch_all) override {
    return MapFileBytes(file_, size_, touch_all);
  }
  std::unique_ptr<HeldRoom> TakeRoom(size_t size) override { return TakeBlockRoom(size); }

 private:
  std::shared_ptr<FileHandle> file_;  // shared with mappings of it
  int fd_;
  uint64_t size_;
};

class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override { Close(); }
  FsError Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FromErrno(errno);
      bytes.remove_prefix(size_t(n));
      Written(size_t(n));
    }
    return FsError::kOk;
  }
  // At most kBatch bytes go out per call, a large piece in parts, so that the
  // hint after each call hands a large pack to the disk a megabyte at a time
  // while the rest is written, not after a call of many megabytes.
  FsError WriteGathered(const std::string_view* pieces, size_t count) override {
    constexpr size_t kMaxVectors = 512;  // well below IOV_MAX
    constexpr size_t kBatch = 256 * 1024;
    iovec vectors[kMaxVectors];
    size_t offset = 0;  // how much of pieces[0] went out already
    while (count > 0) {
      size_t n = 0;
      for (size_t bytes = 0; count > 0 && n < kMaxVectors && bytes < kBatch; ++n) {
        const size_t take = std::min(pieces->size() - offset, kBatch - bytes);
        vectors[n].iov_base = const_cast<char*>(pieces->data() + offset);
        vectors[n].iov_len = take;
        bytes += take;
        offset += take;
        if (offset == pieces->size()) {
          ++pieces;
          --count;
          offset = 0;
        }
      }
      // A short write ends inside some piece: go on from there.
      size_t done = 0;
      while (done < n) {
        const ssize_t written = writev(fd_, vectors + done, int(n - done));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return FromErrno(errno);
        Written(size_t(written));
        size_t left = size_t(written);
        while (done < n && left >= vectors[done].iov_len) left -= vectors[done++].iov_len;
        if (done < n) {
          vectors[done].iov_base = static_cast<char*>(vectors[done].iov_base) + left;
          vectors[done].iov_len -= left;
        }
      }
    }
    return FsError::kOk;
  }
  FsError Sync() override { return fsync(fd_) == 0 ? FsError::kOk : FromErrno(errno); }
  FsError Close() override {
    if (fd_ < 0) return FsError::kOk;
    const int result = close(fd_);
    fd_ = -1;
    return result == 0 ? FsError::kOk : FromErrno(errno);
  }

 private:
  // Hands what is written to the disk a megabyte at a time, while the rest
  // is still being made: the sync before the replace then waits only for
  // the last of it. Only a hint; the sync still makes sure of all of it.
  void Written(size_t count) {
    written_ += count;
#if defined(SYNC_FILE_RANGE_WRITE)
    constexpr uint64_t kWriteBehind = 1024 * 1024;
    if (written_ - handed_ < kWriteBehind) return;
    sync_file_range(fd_, off_t(handed_), off_t(written_ - handed_), SYNC_FILE_RANGE_WRITE);
    handed_ = written_;
#endif
  }

  int fd_;
  uint64_t written_ = 0;  // bytes written from the start
  uint64_t handed_ = 0;   // of those, bytes handed to the disk
};

// A missing file whose folder is missing too is a missing path, as on Windows.
FsError MissingKind(const std::string& native) {
  const size_t slash = native.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  struct stat info;
  return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? FsError::kNotFound
                                                                   : FsError::kPathNotFound;
}

FsError Failure(const std::string& native, int error) {
  return error == ENOENT ? MissingKind(native) : FromErrno(error);
}

std::string ParentOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  return slash == std::string::npos ? "." : native.substr(0, slash + 1);
}

// What a regular file is not: kIsFolder for a folder, else kNotRegular.
FsError NotRegularKind(mode_t mode) {
  return S_ISDIR(mode) ? FsError::kIsFolder : FsError::kNotRegular;
}

class PosixFolderLock : public FolderLock {
 public:
  PosixFolderLock(int folder_fd, int file_fd) : folder_fd_(folder_fd), file_fd_(file_fd) {}
  ~PosixFolderLock() override {  // closing lets go of both locks
    if (file_fd_ >= 0) close(file_fd_);
    close(folder_fd_);
  }

 private:
  int folder_fd_;
  int file_fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, FsError* error) override {
    const std::string native = NativePath(path);
    // Non-blocking, so a FIFO cannot hold the open; its type is refused below.
    const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0) {
      const int code = errno;
      // A socket cannot be opened at all; say what it is rather than why.
      *error = stat(native.c_str(), &info) == 0 && !S_ISREG(info.st_mode)
                   ? NotRegularKind(info.st_mode)
                   : Failure(native, code);
      return nullptr;
    }
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
      *error = known ? NotRegularKind(info.st_mode) : FromErrno(errno);
      close(fd);
      return nullptr;
    }
    return std::make_unique<PosixReadableFile>(fd, uint64_t(info.st_size));
  }

  FsError ProbeWritable(const std::string& path, bool* exists) override {
    const std::string native = NativePath(path);
    *exists = false;
    struct stat info;
    if (stat(native.c_str(), &info) != 0) {
      if (errno != ENOENT) return FromErrno(errno);
      // Absent (or a dangling link, which the move replaces): nothing is
      // created here, so a killed run cannot strand an empty file.
      if (access(ParentOf(native).c_str(), W_OK | X_OK) != 0) return Failure(native, errno);
      return FsError::kOk;
    }
    *exists = true;
    if (!S_ISREG(info.st_mode)) return NotRegularKind(info.st_mode);
    const int fd = open(native.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failure(native, errno);
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular ? FsError::kOk : NotRegularKind(info.st_mode);
  }

  void ForgetCachedBytes(const std::string& path) override {
#if defined(POSIX_FADV_DONTNEED)
    const int fd = open(NativePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    }
    close(fd);
#else
    (void)path;
#endif
  }

  std::unique_ptr<WritableFile> CreateForWriting(const std::string& path, FsError* error) override {
    const std::string native = NativePath(path);
    // Whatever stands at the name goes first: a hard link or a FIFO opened
    // here would be written through (or hang), wherever it points.
    struct stat info;
    if (lstat(native.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) {
        *error = FsError::kIsFolder;
        return nullptr;
      }
      if (unlink(native.c_str()) != 0 && errno != ENOENT) {
        *error = FromErrno(errno);
        return nullptr;
      }
    }
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      *error = Failure(native, errno);
      return nullptr;
    }
    return std::make_unique<PosixWritableFile>(fd);
  }

  FsError MoveFileOver(const std::string& from, const std::string& to) override {
    const std::string native_from = NativePath(from);
    const std::string native_to = NativePath(to);
    // The player may have set the old pack's permission bits on purpose.
    struct stat info;
    if (stat(native_to.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      chmod(native_from.c_str(), info.st_mode & 07777);
    }
    return rename(native_from.c_str(), native_to.c_str()) == 0 ? FsError::kOk
                                                               : Failure(native_to, errno);
  }

  FsError SyncFolder(const std::string& folder) override {
    const int fd = open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    // EINVAL: this file system cannot sync a folder, and needs not.
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int code = errno;
    close(fd);
    return synced ? FsError::kOk : FromErrno(code);
  }

  std::unique_ptr<FolderLock> LockFolder(const std::string& folder, FsError* error) override {
    const std::string native = NativePath(folder);
    // The flock on the folder shuts out other native runs (and a second lock
    // in this process, which an OFD lock through a new open would too).
    const int folder_fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folder_fd < 0) {
      *error = Failure(native, errno);
      return nullptr;
    }
    while (flock(folder_fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      *error = errno == EWOULDBLOCK ? FsError::kBusy : FromErrno(errno);
      close(folder_fd);
      return nullptr;
    }
    // The Windows program under Wine locks byte 0 of the lock file instead;
    // Wine keeps that lock as a record lock on the file, which an OFD lock
    // meets. The file stays: a run that deleted it would let the next one
    // lock a new file while an earlier run still held the old one.
    const std::string name = native + "/" + std::string(kFolderLockName);
    int file_fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    short type = F_WRLCK;
    if (file_fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      // Another user's lock file: a read lock meets a Windows run's lock as
      // well. No lock file and none can be made: no run can write a pack
      // here either, and this one fails at its temporary file as it would.
      file_fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      type = F_RDLCK;
      if (file_fd < 0 && errno == ENOENT) return std::make_unique<PosixFolderLock>(folder_fd, -1);
    }
    struct stat info;
    if (file_fd < 0 || fstat(file_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      const int code = errno;
      *error = file_fd < 0 ? Failure(name, code) : FsError::kNotRegular;
      if (file_fd >= 0) close(file_fd);
      close(folder_fd);
      return nullptr;
    }
    struct flock byte0 = {};
    byte0.l_type = type;
    byte0.l_whence = SEEK_SET;
    byte0.l_start = 0;
    byte0.l_len = 1;
    while (fcntl(file_fd, F_OFD_SETLK, &byte0) != 0) {
      if (errno == EINTR) continue;
      *error = errno == EAGAIN || errno == EACCES ? FsError::kBusy : FromErrno(errno);
      close(file_fd);
      close(folder_fd);
      return nullptr;
    }
    return std::make_unique<PosixFolderLock>(folder_fd, file_fd);
  }

  FsError RemoveFile(const std::string& path) override {
    const std::string native = NativePath(path);
    return unlink(native.c_str()) == 0 ? FsError::kOk : Failure(native, errno);
  }

  FsError ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    const std::string native = NativePath(folder);
    DIR* dir = opendir(native.c_str());
    if (!dir)
      return errno == ENOENT || errno == ENOTDIR ? FsError::kPathNotFound : FromErrno(errno);
    FsError result = FsError::kOk;
    while (true) {
      errno = 0;
      const dirent* entry = readdir(dir);
      if (!entry) {
        if (errno != 0) result = FromErrno(errno);
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat info;
      const bool is_folder =
          stat((native + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      entries->push_back({name, is_folder});
    }
    closedir(dir);
    return result;
  }

  bool IsFolder(const std::string& path) override {
    struct stat info;
    return stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  bool SetCurrentFolder(const std::string& path) override {
    return !path.empty() && chdir(NativePath(path).c_str()) == 0;
  }

  std::string DisplayPath(const std::string& path) override { return NativePath(path); }

  // File names here are UTF-8; the game reads the pack in Windows-1252.
  std::optional<std::string> AnsiName(const std::string& name) override {
    return Cp1252FromUtf8(name);
  }
  std::unique_ptr<FolderListingHold> HoldFolderListings() override;
  void ExpectOpenFiles(size_t count) override {
    MakeRoomForOpenFiles(count);
    ExpectRooms(count);
  }
  void DoneReading() override { GiveBackSpareRoom(); }

  std::string CurrentFolder() override {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
      if (errno != ERANGE) return ".";
      buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
  }

 private:
  friend class PosixListingHold;

  std::string NativePath(const std::string& path) {
    ListingCache* cache = nullptr;
    {
      const std::lock_guard<std::mutex> lock(holds_mutex_);
      if (!held_.empty()) {
        const auto found = held_.find(std::this_thread::get_id());
        if (found != held_.end()) cache = found->second;
      }
    }
    // Only this thread uses its cache, so it is read without the lock.
    return ResolveNative(path, cache);
  }

  std::mutex holds_mutex_;  // guards held_; the UI thread and a job's thread call at once
  std::unordered_map<std::thread::id, ListingCache*> held_;  // each thread's outermost hold
};

// Owns one thread's listings while it lives. A hold taken while the thread
// already holds one adds nothing: the outer one keeps the listings.
class PosixListingHold : public FolderListingHold {
 public:
  explicit PosixListingHold(PosixFileSystem& fs) : fs_(fs), thread_(std::this_thread::get_id()) {
    const std::lock_guard<std::mutex> lock(fs_.holds_mutex_);
    owner_ = fs_.held_.emplace(thread_, &cache_).second;
  }
  ~PosixListingHold() override {
    if (!owner_) return;
    const std::lock_guard<std::mutex> lock(fs_.holds_mutex_);
    fs_.held_.erase(thread_);
  }
  PosixListingHold(const PosixListingHold&) = delete;
  PosixListingHold& operator=(const PosixListingHold&) = delete;

 private:
  PosixFileSystem& fs_;
  const std::thread::id thread_;
  ListingCache cache_;
  bool owner_ = false;
};

std::unique_ptr<FolderListingHold> PosixFileSystem::HoldFolderListings() {
  return std::make_unique<PosixListingHold>(*this);
}

}  // namespace

FileSystem& SystemFileSystem() {
  // Every job that uses it, and so every hold, has ended before exit.
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace tolvenek
