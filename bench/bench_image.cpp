/*
 * Builds the benchmark picture from a fixed seed, so every run and every peer program sees the
 * same pixels, and writes any image as a binary PPM. makeImage layers a smooth sinusoidal field, a
 * disc tiled every 500 x 400 pixels and pseudo-random noise, then clamps each channel to 0...255.
 * benchImage builds it once and keeps it in a function-local static.
 */
#include "bench/bench_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessary::bench {
namespace {

testkit::Image makeImage() {
  testkit::Image image(imageWidth, imageHeight, 3);
  std::uint32_t state = 12345;
  auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    // A linear congruential step; the top five bits of state give 0...31, shifted down by 16.
    return static_cast<int>(state >> 27) - 16;  // -16 ... 15
  };
  for (int y = 0; y < imageHeight; ++y) {
    for (int x = 0; x < imageWidth; ++x) {
      const double soft = 70 * std::sin(x * 0.0031) * std::cos(y * 0.0043) + 25 * std::sin((x + 2 * y) * 0.021);
      // Each tile is centred on (250, 200), so x 250, y 200 gives cx 0, cy 0, inside the 120-pixel
      // radius.
      const int cx = x % 500 - 250, cy = y % 400 - 200;
      const bool disc = cx * cx + cy * cy < 120 * 120;
      for (int c = 0; c < 3; ++c) {
        // Per channel the disc adds 60, 10 and -40, and the soft field is scaled by 1.0, 0.7 and
        // 0.4.
        const int v = 128 + static_cast<int>(soft * (1.0 - 0.3 * c)) + (disc ? 60 - 50 * c : 0) + noise();
        image.at(x, y, c) = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return image;
}

}  // namespace

const testkit::Image& benchImage() {
  static const testkit::Image image = makeImage();
  return image;
}

bool writePpm(const testkit::Image& image, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  const bool written = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace tessary::bench
