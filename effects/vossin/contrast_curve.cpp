/*
 * Builds a clipped 8.8 fixed-point contrast line and scales RGB pixels so their brightest channel
 * follows it, keeping channel ratios.
 */
#include "effects/vossin/contrast_curve.h"

#include <algorithm>

namespace tessary {

void makeContrastCurve(int pivot, int mappedContrast, std::uint8_t* curve) {
  // M is clamped to 4 ... 100, so x lies in 0.04 ... 1.
  const double x = std::min(std::max(mappedContrast, 4) / 100.0, 1.0);
  // At x = 1 the slope is held finite (about 5000: a hard threshold).
  const double slope = x <= 0.5 ? 2 * x : 0.5 / (1 - (x == 1.0 ? 0.9999 : x));
  const double t = std::min((100 - std::max(pivot, 4)) / 100.0, 0.95);
  // With M 50 and pivot 50, slope 1 and t 0.5 give value 0 and step 256, so curve[i] = i.
  std::int32_t value = static_cast<std::int32_t>((0.5 - t * slope) * 256) * 256;
  const auto step = static_cast<std::int32_t>(slope * 256);
  for (int i = 0; i < 256; ++i, value += step) {
    curve[i] = static_cast<std::uint8_t>(value < 256 ? 0 : value >= 65280 ? 255 : value >> 8);
  }
}

void applyContrastRgb(std::uint8_t* b, int W, const std::uint8_t* curve) {
  for (int i = 0; i < W; ++i, b += 3) {
    const int m = std::max({b[0], b[1], b[2]});
    if (m == 0) {
      b[0] = b[1] = b[2] = curve[0];
      continue;
    }
    const int target = curve[m];
    for (int c = 0; c < 3; ++c) b[c] = static_cast<std::uint8_t>(b[c] * target / m);
  }
}

}  // namespace tessary
