// Clamped arithmetic between rows, fills, and channel extraction and
// insertion. Plain functions over caller-owned rows; no allocation.
#pragma once

#include <cstdint>

namespace tessary {

// b = d - b where d > b, else 0 (W bytes).
void subtractClamped(const std::uint8_t* d, std::uint8_t* b, int W);
// b = min(255, b + d) (W bytes).
void addSaturated(const std::uint8_t* d, std::uint8_t* b, int W);
// b = v (W bytes).
void fillBytes(std::uint8_t* b, int W, std::uint8_t v);
// b = rand() / 128, one draw per byte, left to right (W bytes).
void fillRandom(std::uint8_t* b, int W);
// grey[i] = channel c of RGB pixel i (c 2 blue, 1 green, anything else red).
void takeChannel(const std::uint8_t* rgb, std::uint8_t* grey, int c, int W);
// Channel c of RGB pixel i = grey[i] (c as in takeChannel).
void putChannel(const std::uint8_t* grey, std::uint8_t* rgb, int c, int W);

}  // namespace tessary
