/*
 * Converts colours along rows of pixels, in place. The reductions to one byte per pixel write
 * pixel i to byte i only after reading bytes 3i to 3i + 2. Those bytes lie at or beyond i, so the
 * later pixels are still unread. The HSV pair scales hue to a byte, with about 43 steps per
 * sextant.
 */
#include "imageops/colour.h"

namespace tessary {

void fillColour(std::uint8_t* b, int W, const std::uint16_t* colour) {
  // Only the high byte of each 16-bit component is kept: 0xFF80 gives 0xFF.
  const std::uint8_t r = static_cast<std::uint8_t>(colour[0] >> 8);
  const std::uint8_t g = static_cast<std::uint8_t>(colour[1] >> 8);
  const std::uint8_t bl = static_cast<std::uint8_t>(colour[2] >> 8);
  for (int i = 0; i < W; ++i, b += 3) {
    b[0] = r;
    b[1] = g;
    b[2] = bl;
  }
}

void greyFromRgb(std::uint8_t* b, int W) {
  // Adding 2 before dividing by 3 rounds up: R, G, B of 10, 10, 11 give 33 / 3 = 11.
  for (int i = 0; i < W; ++i) b[i] = static_cast<std::uint8_t>((b[3 * i] + b[3 * i + 1] + b[3 * i + 2] + 2) / 3);
}

void reduceToGrey(std::uint8_t* b, int W, int planes) {
  if (planes == 3) greyFromRgb(b, W);
}

void maxOfChannels(std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i) {
    std::uint8_t v = b[3 * i];
    if (b[3 * i + 1] > v) v = b[3 * i + 1];
    if (b[3 * i + 2] > v) v = b[3 * i + 2];
    b[i] = v;
  }
}

void rgbToHsv(std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i, b += 3) {
    const int r = b[0], g = b[1], bl = b[2];
    // sector records which channel is largest; ties stay with the earlier channel, since only a
    // strict > moves it.
    int max = r, min = r, sector = 0;
    if (g > max) {
      max = g;
      sector = 1;
    } else {
      min = g;
    }
    if (bl > max) {
      max = bl;
      sector = 2;
    } else if (bl < min) {
      min = bl;
    }
    const int delta = max - min;
    if (delta == 0) {
      b[0] = 0;
      b[1] = 0;
      b[2] = static_cast<std::uint8_t>(max);
      continue;
    }
    // Green and blue maxima offset the hue by 2 delta and 4 delta: pure green 0, 255, 0 gives 43 *
    // 510 / 255 = 86.
    int h = sector == 0 ? 43 * (g - bl) / delta : sector == 1 ? 43 * (2 * delta + bl - r) / delta
                                                              : 43 * (4 * delta + r - g) / delta;
    if (h < 0) h += 255;
    b[0] = static_cast<std::uint8_t>(h);
    b[1] = static_cast<std::uint8_t>(255 * delta / max);
    b[2] = static_cast<std::uint8_t>(max);
  }
}

void hsvToRgb(std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i, b += 3) {
    const int h = b[0] == 255 ? 0 : b[0], s = b[1], v = b[2];
    if (s == 0) {
      b[0] = b[1] = b[2] = static_cast<std::uint8_t>(v);
      continue;
    }
    // sector picks one of six sextants and f gives the position within it: h 86 gives 516, so
    // sector 2 and f 6.
    const int s6 = 6 * h, sector = s6 / 255, f = s6 % 255;
    const int p = (255 - s) * v / 255;
    const int q = (255 - s * f / 255) * v / 255;
    const int t = (255 - (255 - f) * s / 255) * v / 255;
    int r = v, g = p, bl = q;  // sector 5
    switch (sector) {
      case 0: r = v, g = t, bl = p; break;
      case 1: r = q, g = v, bl = p; break;
      case 2: r = p, g = v, bl = t; break;
      case 3: r = p, g = q, bl = v; break;
      case 4: r = t, g = p, bl = v; break;
      default: break;
    }
    b[0] = static_cast<std::uint8_t>(r);
    b[1] = static_cast<std::uint8_t>(g);
    b[2] = static_cast<std::uint8_t>(bl);
  }
}

}  // namespace tessary
