// Test-only controls of the native platform layer.
#pragma once

#include <cstdint>
#include <string>

namespace tessary::platform::test {

// Makes the n-th allocation from now fail (1 = the next one); 0 disables.
void failAllocation(int n);
// Blocks allocated and not yet freed.
int liveBlockCount();
// The largest block asked for since the last call (failed requests too).
std::uint32_t takeLargestRequest();
// Name of the cursor most recently set ("arrow", "wait", "GLOBE1" ...), or "".
const char* currentCursorName();
// The names of every cursor set since the last call, separated by spaces.
std::string takeCursorsShown();

}  // namespace tessary::platform::test
