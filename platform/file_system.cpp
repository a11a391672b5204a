#include "platform/file_system.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "base/byte_buffer.h"

namespace tolvenek {

std::string_view DescribeFsError(FsError error) {
  switch (error) {
    case FsError::kOk:
      return "no error";
    case FsError::kNotFound:
      return "file not found";
    case FsError::kPathNotFound:
      return "folder not found";
    case FsError::kAccessDenied:
      return "access denied";
    case FsError::kIsFolder:
      return "it is a folder";
    case FsError::kNoSpace:
      return "disk full";
    case FsError::kTooLarge:
      return "file too large";
    case FsError::kNotRegular:
      return "not a regular file";
    case FsError::kBusy:
      return "in use by another run";
    case FsError::kNameTooLong:
      return "name too long";
    case FsError::kLinkLoop:
      return "too many levels of symbolic links";
    case FsError::kTooManyOpen:
      return "too many open files";
    case FsError::kNoMemory:
      return "not enough memory";
    case FsError::kIo:
      return "input/output error";
    case FsError::kOther:
      break;
  }
  return "unexpected system error";
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());  // one allocation, not two
  path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

std::vector<std::string_view> PathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && path[end] != '\\' && path[end] != '/') ++end;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool StaysInsideFolder(std::string_view path) {
  if (path.empty() || path.find(':') != std::string_view::npos || path[0] == '\\' ||
      path[0] == '/') {
    return false;
  }
  for (const std::string_view part : PathParts(path)) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

namespace {

class HeapRoom : public HeldRoom {
 public:
  explicit HeapRoom(ByteBuffer buffer) : buffer_(std::move(buffer)) {}
  std::string_view bytes() const override { return buffer_.view(); }
  char* data() override { return buffer_.data.get(); }

 private:
  ByteBuffer buffer_;
};

}  // namespace

std::unique_ptr<HeldRoom> TakeHeapRoom(size_t size) {
  ByteBuffer buffer;
  if (!AllocateBuffer(size, &buffer)) return nullptr;
  return std::make_unique<HeapRoom>(std::move(buffer));
}

std::unique_ptr<HeldRoom> ReadableFile::TakeRoom(size_t size) { return TakeHeapRoom(size); }

std::unique_ptr<HeldBytes> HoldWhole(ReadableFile& file, FsError* error) {
  const uint64_t size = file.Size();
  // Mapped, the bytes are neither copied in nor zero-filled first; but a
  // mapping takes whole pages, so files below two pages are read.
  constexpr uint64_t kMapFrom = 8 * 1024;
  if (size >= kMapFrom) {
    if (std::unique_ptr<HeldBytes> mapped = file.MapWhole(/*touch_all=*/true)) return mapped;
  }
  if (size > SIZE_MAX) {
    *error = FsError::kTooLarge;
    return nullptr;
  }
  *error = FsError::kOk;
  std::unique_ptr<HeldRoom> room = file.TakeRoom(static_cast<size_t>(size));
  if (!room) throw std::bad_alloc();
  size_t got = 0;
  if (size > 0) {
    *error = file.ReadAt(0, static_cast<size_t>(size), room->data(), &got);
    if (*error != FsError::kOk) return nullptr;
    if (got != size) return nullptr;
  }
  return room;
}

}  // namespace tolvenek
