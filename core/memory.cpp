/*
 * Wraps the platform's movable memory. Blocks are allocated unlocked with their actual size
 * checked, kept locked for their whole life, and freed through the handle recovered from the
 * locked address; row buffers are arrays of such blocks.
 */
#include "core/memory.h"

namespace tessary {

platform::MemoryHandle allocateUnlockedBlock(std::uint32_t bytes) {
  platform::MemoryHandle handle = platform::allocateMemory(bytes);
  if (handle == nullptr) return nullptr;
  // A block smaller than requested counts as a failure.
  if (platform::memorySize(handle) < bytes) {
    platform::freeMemory(handle);
    return nullptr;
  }
  return handle;
}

void* allocateBlock(std::int32_t bytes) {
  // Negative sizes are refused before the unsigned conversion.
  if (bytes < 0) return nullptr;
  platform::MemoryHandle handle = allocateUnlockedBlock(static_cast<std::uint32_t>(bytes));
  if (handle == nullptr) return nullptr;
  void* block = platform::lockMemory(handle);
  if (block == nullptr) platform::freeMemory(handle);
  return block;
}

void freeBlock(void* block) {
  if (block == nullptr) return;
  platform::MemoryHandle handle = platform::memoryHandle(block);
  platform::unlockMemory(handle);
  platform::freeMemory(handle);
}

int allocateRows(std::uint8_t** rows, int count, int margin, int width, std::int16_t bytesPerPixel) {
  // Clearing every entry first leaves null after the row that failed, which freeRows skips.
  for (int i = 0; i < count; ++i) rows[i] = nullptr;
  const std::int32_t rowBytes = (width + 2 * margin) * bytesPerPixel;
  for (int i = 0; i < count; ++i) {
    rows[i] = static_cast<std::uint8_t*>(allocateBlock(rowBytes));
    if (rows[i] == nullptr) return 1;
  }
  return 0;
}

void freeRows(int count, std::uint8_t** rows) {
  for (int i = 0; i < count; ++i) {
    freeBlock(rows[i]);
    rows[i] = nullptr;
  }
}

}  // namespace tessary
