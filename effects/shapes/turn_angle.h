// How sharply an outline turns at a point, for keeping its corners.
#pragma once

#include <cmath>
#include <cstdint>

#include "effects/shapes/outlines.h"

namespace tessary {

// How many outline points before and after a point its turn is measured.
constexpr std::int32_t turnReach = 11;

// Whole degrees, truncated, that the outline turns at Q coming from P and
// going on to R, within -180 ... 180.
inline int turnAngle(const OutlinePoint& P, const OutlinePoint& Q, const OutlinePoint& R) {
  const double turn = std::atan2(static_cast<double>(R.y - Q.y), static_cast<double>(R.x - Q.x)) -
                      std::atan2(static_cast<double>(Q.y - P.y), static_cast<double>(Q.x - P.x));
  int degrees = static_cast<int>(turn * 57.29577950560105);
  if (degrees < -180) degrees += 360;
  if (degrees > 180) degrees -= 360;
  return degrees;
}

}  // namespace tessary
