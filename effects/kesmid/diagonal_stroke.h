// Kesmid's strokes: each pixel becomes the mean of the k pixels on the
// diagonal through it that rises to the right.
#pragma once

#include <cstdint>

namespace tessary {

// rows: the k rows of a window around output row m (rows m - (k - 1 - k / 2)
// ... m + k / 2, top to bottom), each padded with k / 2 reflected pixels of
// P bytes on both sides. Row m + j contributes its pixel at column x - j,
// so the top row gives the pixel furthest right. For each of the W P bytes,
// out = the sum of the k samples of its channel / k, truncated. k <= 49.
// Sixteen bytes at a time where the target has SSE2.
void diagonalStrokeMean(int k, int W, int P, const std::uint8_t* const* rows, std::uint8_t* out);
// The same a byte at a time, for targets without SSE2.
void diagonalStrokeMeanPlain(int k, int W, int P, const std::uint8_t* const* rows, std::uint8_t* out);

}  // namespace tessary
