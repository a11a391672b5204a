// Memory for the bytes of small files read whole, kept side by side.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/file_system.h"

namespace tolvenek {

// Room for `size` bytes: small rooms share blocks that come in huge pages
// where the system gives them, larger ones are taken from the heap. Null
// when memory runs out.
std::unique_ptr<HeldRoom> TakeBlockRoom(size_t size);

// A job is about to read up to `count` files whole: the last block is made
// no larger than the rooms it likely still needs.
void ExpectRooms(size_t count);

// Gives the pages of the current block that no room uses yet back to the
// system; they come back, empty, when a room is taken there later.
void GiveBackSpareRoom();

}  // namespace tolvenek
