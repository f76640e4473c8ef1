// Movable memory on the C heap: a header in front of every block keeps its
// size and a mark, so the handle can be recovered from the locked address.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "platform/posix/test_hooks.h"

namespace tessary::platform {
namespace {

// Identifies a live header; header() rejects any handle whose first word differs.
constexpr std::uint32_t kBlockMark = 0x4D454D42;  // "BMEM"

// The header is 16 bytes with 16-byte alignment, so the caller's bytes, at block + 1, start one
// header past the malloc result.
struct alignas(16) BlockHeader {
  std::uint32_t mark;
  std::uint32_t size;
  std::int32_t locks;
};

// Test hook: after failAllocation(3), the next two allocations succeed and the third returns null.
// The counter then rests at 0, which disables the hook.
int allocationsUntilFailure = 0;
int liveBlocks = 0;
// Grows with each request, even ones that fail, until takeLargestRequest reads it and resets it.
std::uint32_t largestRequest = 0;

BlockHeader* header(MemoryHandle handle) {
  auto* block = static_cast<BlockHeader*>(handle);
  return block != nullptr && block->mark == kBlockMark ? block : nullptr;
}

}  // namespace

MemoryHandle allocateMemory(std::uint32_t bytes) {
  if (bytes > largestRequest) largestRequest = bytes;
  if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) return nullptr;
  void* raw = std::malloc(sizeof(BlockHeader) + bytes);
  if (raw == nullptr) return nullptr;
  auto* block = new (raw) BlockHeader{kBlockMark, bytes, 0};
  ++liveBlocks;
  return block;
}

std::uint32_t memorySize(MemoryHandle handle) {
  BlockHeader* block = header(handle);
  return block != nullptr ? block->size : 0;
}

void* lockMemory(MemoryHandle handle) {
  BlockHeader* block = header(handle);
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block + 1;
}

MemoryHandle memoryHandle(const void* lockedAddress) {
  if (lockedAddress == nullptr) return nullptr;
  // Steps back one header from the address lockMemory returned, then checks the mark.
  auto* block = const_cast<BlockHeader*>(static_cast<const BlockHeader*>(lockedAddress) - 1);
  return header(block);
}

void unlockMemory(MemoryHandle handle) {
  BlockHeader* block = header(handle);
  // Extra unlocks leave the count at zero instead of driving it negative.
  if (block != nullptr && block->locks > 0) --block->locks;
}

void freeMemory(MemoryHandle handle) {
  BlockHeader* block = header(handle);
  // freeMemory does not check the lock count, so a locked block is released too.
  if (block == nullptr) return;
  block->mark = 0;
  --liveBlocks;
  std::free(block);
}

namespace test {

void failAllocation(int n) { allocationsUntilFailure = n; }
int liveBlockCount() { return liveBlocks; }

std::uint32_t takeLargestRequest() {
  const std::uint32_t largest = largestRequest;
  largestRequest = 0;
  return largest;
}

}  // namespace test
}  // namespace tessary::platform
