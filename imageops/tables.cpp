/*
 * Builds lookup tables from one factor and maps byte rows through them in place. Each maker fills
 * a caller-owned array of 256 entries, or 1024 for makeScaledTable. applyTable then replaces each
 * byte with its entry, and addTableOffset adds a signed entry chosen by a second row.
 */
#include "imageops/tables.h"

namespace tessary {

void makeGainTable(float x, std::uint8_t* t) {
  for (int i = 0; i < 256; ++i) {
    const int v = static_cast<int>(double(x) * i + 0.5);
    // With x = 1.5, i = 169 gives 253.5 + 0.5 = 254 and keeps 254, while i = 170 gives 255.5,
    // which truncates to 255.
    t[i] = static_cast<std::uint8_t>(v > 254 ? 255 : v);
  }
}

void makeShadowGainTable(float x, std::uint8_t* t) {
  for (int i = 0; i < 256; ++i) {
    const int v = static_cast<int>(double(x) * (255 - i) + 0.5);
    // With x = 2, i = 200 gives v = 110 and t = 145, while i = 100 gives v = 310, so t = 0.
    t[i] = static_cast<std::uint8_t>(v < 256 ? 255 - v : 0);
  }
}

void makeInverseTable(std::uint8_t* t) {
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(255 - i);
}

void makeThresholdTable(int n, std::uint8_t* t) {
  for (int i = 0; i < 256; ++i) t[i] = i < n ? 0 : 255;
}

void makeOffsetTable(float x, std::int16_t* t) {
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::int16_t>(double(x) * (i - 128));
}

void makeScaledTable(float x, std::uint16_t* t) {
  for (int i = 0; i < 1024; ++i) t[i] = static_cast<std::uint16_t>(double(x) * i + 0.5);
}

void applyTable(std::uint8_t* b, int W, const std::uint8_t* t) {
  for (int i = 0; i < W; ++i) b[i] = t[b[i]];
}

void addTableOffset(std::uint8_t* b, const std::uint8_t* d, int W, const std::int16_t* t) {
  for (int i = 0; i < W; ++i) {
    const int v = b[i] + t[d[i]];
    // An offset of -40 on byte 20 gives -20, which clamps to 0.
    b[i] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

}  // namespace tessary
