// The tables that turn a pixel's slope into a place on the light ramp.
#pragma once

#include <cstdint>

namespace tessary {

constexpr int phaseTableEntries = 511;  // differences -255 ... 255

// table[d + 255] for a brightness difference d over one pixel, on a ramp of
// n places (2 ... 65535): 0 for d = 0; else f = trunc(atan(-1 / d) (n - 1) /
// pi + 0.5) as extended precision gives it, with n - 1 added to a negative
// f. Worked out in whole numbers, so that neither the processor's
// floating-point state nor the math library can change an entry.
void makePhaseTable(int n, std::int16_t* table);

}  // namespace tessary
