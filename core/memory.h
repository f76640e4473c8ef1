// Memory blocks and row buffers. Every block is movable memory locked for its
// whole life and freed through the handle recovered from its address.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tessary {

// A locked block of at least `bytes` bytes, or null.
void* allocateBlock(std::int32_t bytes);
// Unlocks and frees a block from allocateBlock; null is ignored.
void freeBlock(void* block);
// An unlocked movable block whose actual size is checked, or null.
platform::MemoryHandle allocateUnlockedBlock(std::uint32_t bytes);

// Allocates `count` row buffers of (width + 2 margin) x bytesPerPixel bytes
// into rows[]. Returns 0, or 1 at the first failure, leaving the rows already
// allocated in rows[] for the caller to free.
int allocateRows(std::uint8_t** rows, int count, int margin, int width, std::int16_t bytesPerPixel);
// Frees every non-null entry of rows[0 .. count) and clears it.
void freeRows(int count, std::uint8_t** rows);

}  // namespace tessary
