// Plain versions of what quorn and tindle share: the runtime's random
// generator from its first draw, and directional relief lit from the top
// right at the factor of their Relief slider, over whole planes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tests/effects/reference.h"

namespace tessary::testkit {

// 214013 x + 2531011 from a state of 1; the value is bits 16 ... 30.
struct RuntimeRandom {
  std::uint32_t state = 1;
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

inline double sliderFactor(int relief) {
  static const double factors[] = {0,   0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4,
                                   1.5, 1.7, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
  return static_cast<float>(factors[relief]);
}

// The far side (below, below left, left) less the near side (above, above
// right, right), each side's sum through trunc(sum x factor + 0.5).
inline Plane litFromTopRight(const Plane& p, int relief) {
  const double factor = sliderFactor(relief);
  auto table = [factor](int sum) { return static_cast<int>(sum * factor + 0.5); };
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int far = p.mirrored(x, y + 1) + p.mirrored(x - 1, y + 1) + p.mirrored(x - 1, y);
      const int near = p.mirrored(x, y - 1) + p.mirrored(x + 1, y - 1) + p.mirrored(x + 1, y);
      out.at(x, y) = std::clamp(p.at(x, y) + table(far) - table(near), 0, 255);
    }
  }
  return out;
}

}  // namespace tessary::testkit
