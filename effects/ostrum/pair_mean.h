// The mean of a window of phase pairs, both channels at once.
#pragma once

#include <cstdint>

namespace tessary {

// out[x] = the sums of the R x K window of each channel of the (u, v)
// pairs, divided by R K (truncated). Each of the R rows holds W pairs
// padded with K / 2 pairs each side; pair x reads padded pairs x ... x +
// K - 1. Sums are 32-bit; the window slides along the row. R, K <= 15.
void pairMean(int R, int K, int W, std::uint16_t* out, const std::uint8_t* const* rows);

}  // namespace tessary
