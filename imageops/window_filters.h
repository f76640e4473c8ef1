// Neighbourhood filters: each computes one output row from the R rows of a
// row window (row pointers in any order, each padded with K / 2 reflected
// pixels on both sides). Output pixel x reads padded columns x ... x + K - 1.
// At most 50 rows and 1024 columns; every filter returns 1.
#pragma once

#include <cstdint>

#include "core/filter_record.h"

namespace tessary {

constexpr int maxWindowRows = 50;
constexpr int maxWindowColumns = 1024;

// out[x] = sum of the R x K window / (R K), truncated (W grey pixels).
int boxMean(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows);
// The same per channel of interleaved RGB rows (out holds 3W bytes).
int boxMeanRgb(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows);
// out[x] = the most frequent value of the window, the lowest on a tie.
int modeFilter(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows);
// out[x] = the k-th smallest value of the window (1 <= k <= R K): 1 is the
// minimum, R K the maximum.
int rankFilter(int R, int K, int k, int W, std::uint8_t* out, const std::uint8_t* const* rows);
// Sharpening through a 1024-entry table t (t[i] about i x gain) over a
// three-row window with one pixel (P bytes) of margin: for each of the W P
// bytes, out = clamp(c + t[4c] - t[l + r + u + d], 0, 255) in 16 bits. The
// centre row is ring entry (counter - rect.top - 1) mod 3, counter being the
// window's ready counter.
int tableSharpen(int W, int P, const Rect16& rect, std::int32_t counter, const std::uint16_t* table, std::uint8_t* out,
                 const std::uint8_t* const* rows);

namespace test {
// The instructions the box means and the mode filter may use: plain C++
// alone, SSE2 (where the target has it) or AVX2 too (where the processor
// has it). Each build starts with the most it has.
enum class Instructions { plain, sse2, avx2 };
// Keeps them to `most`, or to what the target and processor have if less.
void limitInstructions(Instructions most);
}  // namespace test

}  // namespace tessary
