// Movable global memory.
#include <windows.h>

#include "platform/platform.h"

namespace tessary::platform {

// GMEM_MOVEABLE memory is reached through its handle: lockMemory yields the current address,
// memoryHandle maps such an address back to its handle, and each lock needs a matching
// unlockMemory before the block can move again.
MemoryHandle allocateMemory(std::uint32_t bytes) { return GlobalAlloc(GMEM_MOVEABLE, bytes); }
std::uint32_t memorySize(MemoryHandle handle) { return static_cast<std::uint32_t>(GlobalSize(handle)); }
void* lockMemory(MemoryHandle handle) { return GlobalLock(handle); }
MemoryHandle memoryHandle(const void* lockedAddress) { return GlobalHandle(lockedAddress); }
void unlockMemory(MemoryHandle handle) { GlobalUnlock(handle); }
void freeMemory(MemoryHandle handle) { GlobalFree(handle); }

}  // namespace tessary::platform
