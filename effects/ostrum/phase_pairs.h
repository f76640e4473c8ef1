// The relief's phase pairs: every pixel's horizontal and vertical slope
// turned into a position along a light ramp (u across, v down), and each
// pair turned back into a brightness for the light's direction.
#pragma once

#include <cstdint>

namespace tessary {

// The pairs (u, v) of one row of W pixels. `below` and `at` are padded
// with one pixel each side; p is below[x], l the pixel left of it and t is
// at[x]. u = column + x where p = l, else phaseX[p - l + 255]; v = row
// where p = t, else phaseY[p - t + 255]. column and row are counted from
// the ramp's origin.
void phasePairs(const std::uint8_t* below, const std::uint8_t* at, int W, int column, int row,
                const std::int16_t* phaseX, const std::int16_t* phaseY, std::uint16_t* pairs);

// The ramp as the light falls on it: brightness = numerator x 255 /
// divisor, both made of u' and v' (u and v folded back into 0 ... A and
// 0 ... B) by direction 0 ... 7, which runs round from light at the top.
void brightnessOfPairs(const std::uint16_t* pairs, int W, int direction, int A, int B, std::uint8_t* out);

}  // namespace tessary
