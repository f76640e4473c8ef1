// Five-point smoothing over a three-row window with one pixel of margin.
#pragma once

#include <cstdint>

#include "core/filter_record.h"

namespace tessary {

// For each of the W P bytes of the window's centre row: out = (up + down +
// left + right + a centre) / (a + 4), truncated, where up and down are the
// same byte in the rows above and below and left and right the bytes one
// pixel (P bytes) away. The centre row is ring entry (readyRow - rect.top
// - 1) mod 3, readyRow being the window's ready counter. Returns 1.
int crossSmooth(int a, int W, int P, const Rect16& rect, std::int32_t readyRow, std::uint8_t* out,
                const std::uint8_t* const* ring);

}  // namespace tessary
