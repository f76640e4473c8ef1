// Plain whole-image window filters applied to each channel on its own, for
// the effects that filter colour channels separately.
#pragma once

#include <algorithm>

#include "tests/effects/reference.h"

namespace tessary::testkit {

inline Plane channelOf(const Image& image, int c) {
  Plane p(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) p.at(x, y) = image.at(x, y, c);
  }
  return p;
}

inline void putPlane(Image& image, int c, const Plane& p) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.at(x, y, c) = static_cast<std::uint8_t>(p.at(x, y));
  }
}

// `filter` (Plane to Plane) on every channel.
template <class Filter>
Image eachChannel(const Image& image, Filter filter) {
  Image out(image.width, image.height, image.planes);
  for (int c = 0; c < image.planes; ++c) putPlane(out, c, filter(channelOf(image, c)));
  return out;
}

// The k-th smallest of each side x side window, channel by channel.
inline Image rankEachChannel(const Image& image, int side, int k) {
  return eachChannel(image, [&](const Plane& p) { return rankOf(p, side, k); });
}

// The s x s median, the lower one for even s.
inline Image medianOf(const Image& image, int s) { return rankEachChannel(image, s, (s * s + 1) / 2); }

// Largest less smallest of each side x side window.
inline Plane spreadOf(const Plane& p, int side) {
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::vector<int> v = windowOf(p, side, x, y);
      out.at(x, y) = *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    }
  }
  return out;
}

}  // namespace tessary::testkit
