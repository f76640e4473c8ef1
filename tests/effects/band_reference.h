// A plain whole-image diagonal rank filter for the stroke effects' tests: each
// band is read from the whole plane, rows mirrored about the edge rows and
// columns mirrored repeatedly about the edge columns.
#pragma once

#include <algorithm>
#include <vector>

#include "effects/strokes/diagonal_rank.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {

// i reflected about 0 and n - 1 as often as needed (period 2(n - 1)).
inline int reflect(int i, int n) {
  const int period = 2 * (n - 1);
  i = ((i % period) + period) % period;
  return i < n ? i : period - i;
}

// The band of pixel (x, y): row offsets k = floor(L/2) - L + 1 ... floor(L/2);
// rising rows start at image column x - k - floor(n/2), falling rows at
// x + k - floor(n/2) + (L - 1 - 2 floor(L/2)).
inline std::vector<int> bandOf(const Plane& p, int L, int n, int direction, int x, int y) {
  const int h = L / 2;
  std::vector<int> values;
  for (int k = h - L + 1; k <= h; ++k) {
    const int first = direction == bandRising ? x - k - n / 2 : x + k - n / 2 + (L - 1 - 2 * h);
    for (int j = 0; j < n; ++j) values.push_back(p.at(reflect(first + j, p.width), reflect(y + k, p.height)));
  }
  return values;
}

// The r-th smallest band value of every pixel.
inline Plane bandRankOf(const Plane& p, int L, int n, int direction, int r) {
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      std::vector<int> band = bandOf(p, L, n, direction, x, y);
      std::nth_element(band.begin(), band.begin() + (r - 1), band.end());
      out.at(x, y) = band[r - 1];
    }
  }
  return out;
}

// Channel c of an image as a plane, and back.
inline Plane planeOf(const Image& image, int c) {
  Plane p(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) p.at(x, y) = image.at(x, y, c);
  }
  return p;
}

inline void putPlane(const Plane& p, Image& image, int c) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.at(x, y, c) = static_cast<std::uint8_t>(p.at(x, y));
  }
}

// Applies `f` (Plane -> Plane) to every channel of an image.
template <class F>
Image perChannel(const Image& image, F f) {
  Image out(image.width, image.height, image.planes);
  for (int c = 0; c < image.planes; ++c) putPlane(f(planeOf(image, c)), out, c);
  return out;
}

}  // namespace tessary::testkit
