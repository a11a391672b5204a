// Bytes read from a file or the archive. Allocated without being zero-filled
// first, since a read fills them at once: for large scripts the fill alone
// cost as much as the read.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

namespace tolvenek {

struct ByteBuffer {
  std::unique_ptr<char[]> data;
  size_t size = 0;

  std::string_view view() const { return {data.get(), size}; }
};

// A buffer of `size` bytes whose contents are not set, or false when the heap
// is exhausted. A size of 0 still gets a buffer, so data is never null after.
inline bool AllocateBuffer(size_t size, ByteBuffer* buffer) {
  try {
    buffer->data = std::make_unique_for_overwrite<char[]>(size == 0 ? 1 : size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  buffer->size = size;
  return true;
}

}  // namespace tolvenek
