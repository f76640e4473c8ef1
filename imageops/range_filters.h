// The range filter: the spread between the largest and the smallest value
// of each window, from a sliding histogram per channel.
#pragma once

#include <cstdint>

namespace tessary {

// out[x] = largest - smallest of padded columns x ... x + K - 1 of the R rows
// (any order; each row padded with K / 2 pixels on both sides). Returns 1.
int rangeFilter(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows);
// The same on each channel of interleaved RGB rows; out holds 3W bytes.
int rangeFilterRgb(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows);

}  // namespace tessary
