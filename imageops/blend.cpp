/*
 * Blends rows by a mask. Every blend goes through mix, which weighs the base by 255 - m and d by
 * m, then divides by 255 and truncates. blendTwoTone fills a foreground row and a background row
 * with solid colours, then blends the first into the second.
 */
#include "imageops/blend.h"

#include "imageops/colour.h"

namespace tessary {
namespace {

// Example: base 0, d 255 and m 128 give 255 * 128 / 255 = 128; m 255 returns d exactly.
inline std::uint8_t mix(int base, int d, int m) { return static_cast<std::uint8_t>((base * (255 - m) + d * m) / 255); }

}  // namespace

void blendRgbByMask(const std::uint8_t* d, const std::uint8_t* m, std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i) {
    if (m[i] == 0) continue;
    for (int c = 3 * i; c < 3 * i + 3; ++c) b[c] = mix(b[c], d[c], m[i]);
  }
}

void blendGreyByMask(const std::uint8_t* d, const std::uint8_t* m, std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i) {
    if (m[i] != 0) b[i] = mix(b[i], d[i], m[i]);
  }
}

void blendByMaskInto(const std::uint8_t* d, const std::uint8_t* m, const std::uint8_t* s, std::uint8_t* out, int W,
                     int planes) {
  if (planes != 1 && planes != 3) return;
  for (int i = 0; i < W; ++i) {
    for (int c = planes * i; c < planes * i + planes; ++c) out[c] = m[i] != 0 ? mix(s[c], d[c], m[i]) : s[c];
  }
}

void blendTwoTone(const std::uint8_t* mask, const std::uint16_t* foreground, const std::uint16_t* background,
                  std::uint8_t* foreRow, std::uint8_t* out, int W) {
  fillColour(foreRow, W, foreground);
  fillColour(out, W, background);
  blendRgbByMask(foreRow, mask, out, W);
}

}  // namespace tessary
