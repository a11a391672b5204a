// Rooms for the bytes of small files, side by side in blocks of memory.
//
// A pool of thousands of small scripts read each into memory of its own paid
// a page fault for every page and the heap's bookkeeping for every file.
// Blocks of two megabytes are asked for in huge pages instead, where the
// system gives them: one fault for hundreds of scripts. A block goes back to
// the system when the last room in it is let go.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include "platform/held_room_posix.h"

namespace tolvenek {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kFirstBlock = size_t(256) << 10;
constexpr size_t kLargestBlock = size_t(2) << 20;
// Rooms from this size on get memory of their own: a block would waste too
// much of itself on them.
constexpr size_t kOwnRoomFrom = size_t(64) << 10;

struct RoomBlock {
  char* at;
  size_t size;
  size_t used = 0;  // bytes handed out
  size_t live = 0;  // rooms in it not yet let go
};

std::mutex g_block_mutex;      // guards the blocks and the values below
RoomBlock* g_block = nullptr;  // where the next room goes
size_t g_next_block_size = kFirstBlock;
// What the job said it will read (0 when it said nothing), and what its
// rooms took so far: a huge page is made whole on its first touch, so the
// last block is sized to what is likely still to come.
size_t g_rooms_expected = 0;
size_t g_rooms_taken = 0;
size_t g_bytes_taken = 0;

// The size of the next block, with the lock held.
size_t NextBlockSize(size_t room) {
  size_t size = g_next_block_size;
  if (size >= kHugePage && g_rooms_expected > g_rooms_taken && g_rooms_taken > 0) {
    const size_t left = g_rooms_expected - g_rooms_taken;
    const size_t mean = g_bytes_taken / g_rooms_taken + 1;
    const size_t likely = left < kHugePage / mean ? left * mean + left * mean / 4 : kHugePage;
    if (likely < kHugePage) {
      const size_t page = size_t(sysconf(_SC_PAGESIZE));
      size = (std::max(likely, room) + page - 1) & ~(page - 1);
    }
  }
  return size;
}

// Called with the lock held: one room in `block` is let go, and with the
// last of them the block goes.
void LetGo(RoomBlock* block) {
  if (--block->live > 0) return;
  if (block == g_block) g_block = nullptr;
  munmap(block->at, block->size);
  delete block;
}

// A fresh block of `size` bytes (a multiple of the huge page from that size
// on, and aligned to it), or null.
RoomBlock* MakeBlock(size_t size) {
  const bool huge = size >= kHugePage;
  const size_t asked = huge ? size + kHugePage : size;
  void* mapped = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  char* at = static_cast<char*>(mapped);
  if (huge) {
    // Only an aligned stretch can be made of huge pages: the rest goes back.
    char* const aligned = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(at) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > at) munmap(at, size_t(aligned - at));
    const size_t tail = size_t(at + asked - (aligned + size));
    if (tail > 0) munmap(aligned + size, tail);
    at = aligned;
#if defined(MADV_HUGEPAGE)
    madvise(at, size, MADV_HUGEPAGE);
#endif
  }
  auto* block = new (std::nothrow) RoomBlock{at, size};
  if (block == nullptr) munmap(at, size);
  return block;
}

class BlockRoom : public HeldRoom {
 public:
  BlockRoom(char* at, size_t size, RoomBlock* block) : at_(at), size_(size), block_(block) {}
  ~BlockRoom() override {
    const std::lock_guard<std::mutex> lock(g_block_mutex);
    LetGo(block_);
  }
  std::string_view bytes() const override { return {at_, size_}; }
  char* data() override { return at_; }

 private:
  char* at_;
  size_t size_;
  RoomBlock* block_;
};

}  // namespace

std::unique_ptr<HeldRoom> TakeBlockRoom(size_t size) {
  if (size >= kOwnRoomFrom) return TakeHeapRoom(size);
  constexpr size_t kAlign = 16;
  const size_t room = (size + kAlign - 1) & ~(kAlign - 1);
  char* at = nullptr;
  RoomBlock* block = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_block_mutex);
    if (g_block == nullptr || g_block->size - g_block->used < room) {
      // Each block twice the last, up to the largest: a job of one script
      // makes no more memory than it needs, one of thousands few blocks.
      RoomBlock* fresh = MakeBlock(NextBlockSize(room));
      if (fresh == nullptr) return TakeHeapRoom(size);
      g_next_block_size = std::min(g_next_block_size * 2, kLargestBlock);
      // A full block holds live rooms: it stays until the last of them goes.
      g_block = fresh;
    }
    block = g_block;
    at = block->at + block->used;
    block->used += room;
    ++block->live;
    ++g_rooms_taken;
    g_bytes_taken += room;
  }
  auto* held = new (std::nothrow) BlockRoom(at, size, block);
  if (held == nullptr) {
    const std::lock_guard<std::mutex> lock(g_block_mutex);
    LetGo(block);
  }
  return std::unique_ptr<HeldRoom>(held);
}

void ExpectRooms(size_t count) {
  const std::lock_guard<std::mutex> lock(g_block_mutex);
  g_rooms_expected = count;
  g_rooms_taken = 0;
  g_bytes_taken = 0;
}

void GiveBackSpareRoom() {
  const std::lock_guard<std::mutex> lock(g_block_mutex);
  g_rooms_expected = 0;
  if (g_block == nullptr) return;
  // A huge page is whole or nothing: the spare part of the last one read
  // into is as large as all the rest of a pool's slack.
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t from = (g_block->used + page - 1) & ~(page - 1);
  if (from < g_block->size) madvise(g_block->at + from, g_block->size - from, MADV_DONTNEED);
}

}  // namespace tolvenek
