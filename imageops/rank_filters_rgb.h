// The rank filter on the three channels of interleaved RGB rows, each
// channel with its own sliding histogram.
#pragma once

#include <cstdint>

namespace tessary {

// Channel c of out pixel x = the k-th smallest (1 <= k <= R K) of channel c
// over padded pixels x ... x + K - 1 of the R rows (any order; each row padded
// with K / 2 pixels on both sides). out holds 3W bytes. Returns 1.
int rankFilterRgb(int R, int K, int k, int W, std::uint8_t* out, const std::uint8_t* const* rows);

}  // namespace tessary
