#include "platform/mapped_file_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <utility>

namespace tolvenek {

namespace {

// The mappings that the SIGBUS handler may mend. A fixed table of atomics,
// because a signal handler may neither lock nor allocate; it is searched
// only when a SIGBUS arrives.
struct GuardedRange {
  std::atomic<bool> taken{false};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> shrunk{false};
};
constexpr size_t kMaxGuarded = 1 << 16;
GuardedRange g_guarded[kMaxGuarded];
std::atomic<size_t> g_guarded_used{0};  // no taken entry at or past this index
std::atomic<size_t> g_next_free{0};     // where the search for a free entry starts
struct sigaction g_previous_bus;
long g_page_size = 4096;
// Each mapping keeps its file open, to ask its size at the end; past this
// many at once, files are read instead, so opens elsewhere never run short.
std::atomic<long> g_kept_files{0};
long g_kept_files_limit = 0;

void OnBusError(int /*number*/, siginfo_t* info, void* /*context*/) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  const size_t used = g_guarded_used.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i) {
    GuardedRange& range = g_guarded[i];
    if (address < range.begin.load(std::memory_order_acquire) ||
        address >= range.end.load(std::memory_order_acquire)) {
      continue;
    }
    // The file shrank under this page: put zero bytes in its place, so the
    // access that faulted can go on, and remember that bytes were lost.
    void* page = reinterpret_cast<void*>(address & ~uintptr_t(g_page_size - 1));
    if (mmap(page, size_t(g_page_size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
             0) != MAP_FAILED) {
      range.shrunk.store(true, std::memory_order_release);
      return;
    }
  }
  // Not ours: whatever handled SIGBUS before does, once the access faults
  // again, or at once for a signal that was sent rather than caused.
  sigaction(SIGBUS, &g_previous_bus, nullptr);
  if (!(g_previous_bus.sa_flags & SA_SIGINFO) && g_previous_bus.sa_handler == SIG_IGN) {
    signal(SIGBUS, SIG_DFL);  // ignoring it would fault forever
  }
  if (info->si_code <= 0) raise(SIGBUS);
}

bool InstallHandler() {
  static const bool installed = [] {
    g_page_size = sysconf(_SC_PAGESIZE);
    // Room for a pool of thousands of scripts: the soft limit of open files
    // up to the hard one, and a reserve kept free for everything else.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
      const rlim_t wanted = files.rlim_max == RLIM_INFINITY ? 65536 : files.rlim_max;
      if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        rlimit raised = files;
        raised.rlim_cur = std::min<rlim_t>(wanted, 65536);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
      }
      const rlim_t usable = files.rlim_cur == RLIM_INFINITY ? 65536 : files.rlim_cur;
      g_kept_files_limit = usable > 512 ? long(usable) - 256 : long(usable) / 2;
    }
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &g_previous_bus) == 0;
  }();
  return installed;
}

GuardedRange* TakeRange() {
  const size_t start = g_next_free.load(std::memory_order_relaxed);
  for (size_t n = 0; n < kMaxGuarded; ++n) {
    const size_t i = (start + n) % kMaxGuarded;
    bool expected = false;
    if (!g_guarded[i].taken.compare_exchange_strong(expected, true)) continue;
    g_next_free.store(i + 1, std::memory_order_relaxed);
    size_t used = g_guarded_used.load();
    while (used < i + 1 && !g_guarded_used.compare_exchange_weak(used, i + 1)) {
    }
    g_guarded[i].shrunk.store(false);
    return &g_guarded[i];
  }
  return nullptr;
}

// Files below a megabyte are mapped side by side into stretches of reserved
// address space, and a stretch is given back in one call once the last of
// its mappings is let go: one call per file, each flushing the processor's
// address cache, cost a job of a thousand scripts more than their mapping.
constexpr size_t kStretchSize = 64 << 20;
constexpr uint64_t kOwnMappingFrom = 1 << 20;

struct Stretch {
  char* at;
  size_t used = 0;    // bytes handed out, in whole pages
  size_t live = 0;    // mappings in it not yet let go
  bool whole = true;  // false once a hole might have opened in it
};

std::mutex g_stretch_mutex;    // guards the stretches and g_stretch
Stretch* g_stretch = nullptr;  // where the next small mapping goes

size_t WholePages(uint64_t size) {
  return size_t((size + uint64_t(g_page_size) - 1) & ~uint64_t(g_page_size - 1));
}

// Called with the lock held: one mapping in `stretch` is let go, and with
// the last of them the stretch goes.
void LetGo(Stretch* stretch) {
  if (--stretch->live > 0) return;
  if (stretch == g_stretch) g_stretch = nullptr;
  // A stretch with a hole is never given back whole: the hole might hold
  // another mapping by now.
  if (stretch->whole) munmap(stretch->at, kStretchSize);
  delete stretch;
}

// Room for `size` bytes, in the current stretch or a fresh one; null when no
// address space can be reserved.
char* ReserveInStretch(uint64_t size, Stretch** stretch) {
  const size_t room = WholePages(size);
  const std::lock_guard<std::mutex> lock(g_stretch_mutex);
  if (g_stretch == nullptr || kStretchSize - g_stretch->used < room) {
    void* at =
        mmap(nullptr, kStretchSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    auto* fresh = new (std::nothrow) Stretch{static_cast<char*>(at)};
    if (fresh == nullptr) {
      munmap(at, kStretchSize);
      return nullptr;
    }
    // A full stretch holds live mappings (one without any has gone
    // already): it stays until the last of them is let go.
    g_stretch = fresh;
  }
  char* at = g_stretch->at + g_stretch->used;
  g_stretch->used += room;
  ++g_stretch->live;
  *stretch = g_stretch;
  return at;
}

// Maps `size` bytes of `fd` at `at` in `stretch`; on failure the room is
// reserved again (or the stretch marked as holed) and let go.
bool MapIntoStretch(char* at, uint64_t size, int fd, int populate, Stretch* stretch) {
  if (mmap(at, size_t(size), PROT_READ, MAP_PRIVATE | MAP_FIXED | populate, fd, 0) != MAP_FAILED) {
    return true;
  }
  // A failed fixed mapping may have taken the reservation with it.
  const bool reserved =
      mmap(at, WholePages(size), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
           -1, 0) != MAP_FAILED;
  const std::lock_guard<std::mutex> lock(g_stretch_mutex);
  if (!reserved) stretch->whole = false;
  LetGo(stretch);
  return false;
}

class MappedBytes : public HeldBytes {
 public:
  // `stretch` is where the mapping lies, or null for a mapping of its own.
  MappedBytes(void* at, size_t size, std::shared_ptr<FileHandle> file, GuardedRange* range,
              Stretch* stretch)
      : at_(at), size_(size), file_(std::move(file)), range_(range), stretch_(stretch) {}
  ~MappedBytes() override {
    g_kept_files.fetch_sub(1);
    // Out of the table before the pages go, so the handler never mends
    // pages that another mapping may take next.
    range_->end.store(0, std::memory_order_release);
    range_->begin.store(0, std::memory_order_release);
    range_->taken.store(false, std::memory_order_release);
    if (stretch_ == nullptr) {
      munmap(at_, size_);
      return;
    }
    const std::lock_guard<std::mutex> lock(g_stretch_mutex);
    LetGo(stretch_);
  }
  std::string_view bytes() const override { return {static_cast<const char*>(at_), size_}; }
  // The pages of a shrunk file that were never touched read as zeros without
  // any SIGBUS (the kernel also zeroes the rest of the last page), so the
  // file's size is asked as well.
  bool Intact() const override {
    struct stat info;
    return !range_->shrunk.load(std::memory_order_acquire) && fstat(file_->fd, &info) == 0 &&
           uint64_t(info.st_size) >= size_;
  }

 private:
  void* at_;
  size_t size_;
  std::shared_ptr<FileHandle> file_;  // kept open to ask its size
  GuardedRange* range_;
  Stretch* stretch_;
};

}  // namespace

FileHandle::~FileHandle() { close(fd); }

void MakeRoomForOpenFiles(size_t count) {
  constexpr size_t kFirstTable = 64;  // what a process starts with
  if (count < kFirstTable / 2 || !InstallHandler()) return;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  rlim_t wanted = std::min<rlim_t>(rlim_t(count) + kFirstTable, 65536);
  if (files.rlim_cur != RLIM_INFINITY) wanted = std::min(wanted, files.rlim_cur - 1);
  // Taking a high number grows the table to it; it stays grown.
  const int any = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (any < 0) return;
  const int high = fcntl(any, F_DUPFD_CLOEXEC, int(wanted));
  if (high >= 0) close(high);
  close(any);
}

std::unique_ptr<HeldBytes> MapFileBytes(const std::shared_ptr<FileHandle>& file, uint64_t size,
                                        bool touch_all) {
  if (size == 0 || size > SIZE_MAX / 2 || !InstallHandler()) return nullptr;
  if (g_kept_files.fetch_add(1) >= g_kept_files_limit) {
    g_kept_files.fetch_sub(1);
    return nullptr;
  }
  GuardedRange* range = TakeRange();
  if (!range) {
    g_kept_files.fetch_sub(1);
    return nullptr;
  }
#if defined(MAP_POPULATE)
  const int populate = touch_all ? MAP_POPULATE : 0;
#else
  const int populate = 0;
#endif
  Stretch* stretch = nullptr;
  void* at = MAP_FAILED;
  if (touch_all && size < kOwnMappingFrom) {
    if (char* room = ReserveInStretch(size, &stretch)) {
      if (MapIntoStretch(room, size, file->fd, populate, stretch)) {
        at = room;
      } else {
        stretch = nullptr;
      }
    }
  }
  if (at == MAP_FAILED) {
    at = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | populate, file->fd, 0);
  }
  if (at == MAP_FAILED) {
    g_kept_files.fetch_sub(1);
    range->taken.store(false, std::memory_order_release);
    return nullptr;
  }
  range->begin.store(reinterpret_cast<uintptr_t>(at), std::memory_order_release);
  range->end.store(reinterpret_cast<uintptr_t>(at) + size_t(size), std::memory_order_release);
  return std::make_unique<MappedBytes>(at, size_t(size), file, range, stretch);
}

}  // namespace tolvenek
