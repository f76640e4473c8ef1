// Vossin's contrast curve: a straight line of the chosen slope through
// (256 t, 128), clipped to 0 ... 255, and its hue-keeping application to
// colour rows.
#pragma once

#include <cstdint>

namespace tessary {

// The 256-entry curve for mapped contrast M (slope 2x for x = M / 100 up to
// 0.5, then 0.5 / (1 - x)) about the pivot p (t = (100 - p) / 100), held as
// an 8.8 fixed-point line.
void makeContrastCurve(int pivot, int mappedContrast, std::uint8_t* curve);
// Each RGB pixel scaled so that its largest channel m becomes curve[m]; a
// black pixel becomes curve[0] on every channel (W pixels).
void applyContrastRgb(std::uint8_t* b, int W, const std::uint8_t* curve);

}  // namespace tessary
