// Files mapped into memory so that their bytes go to the pack without being
// copied first, made safe against files that shrink while mapped.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_system.h"

namespace tolvenek {

// An open file, closed when the last of its holders lets go: a mapping keeps
// its file open, to ask its size at the end.
struct FileHandle {
  explicit FileHandle(int fd) : fd(fd) {}
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  const int fd;
};

// Maps the first `size` bytes of `file` read-only. Null when it cannot, and
// the caller reads instead.
//
// Touching a mapped page that lies past the end of a file that has shrunk
// meanwhile raises SIGBUS. A handler installed with the first mapping turns
// such a page of ours into zero bytes and marks its mapping as no longer
// Intact(); a SIGBUS anywhere else gets the handler that was there before.
std::unique_ptr<HeldBytes> MapFileBytes(const std::shared_ptr<FileHandle>& file, uint64_t size,
                                        bool touch_all);

// Grows the process's table of open files to hold about `count` more, as far
// as the limit lets it. The kernel grows it on demand too, but in a process
// with more than one thread each growth then waits for an RCU grace period
// (milliseconds), so a job with thousands of mapped scripts would wait at
// each doubling.
void MakeRoomForOpenFiles(size_t count);

}  // namespace tolvenek
