// Tone tables built from one gain factor, and their application to rows.
// Products of the float gain with an integer are formed in double and
// truncated toward zero, so both builds build identical tables.
#pragma once

#include <cstdint>

namespace tessary {

// t[i] = trunc(i x + 0.5), 255 when above 254.
void makeGainTable(float x, std::uint8_t* t);
// v = trunc((255 - i) x + 0.5); t[i] = 255 - v when v < 256, else 0.
void makeShadowGainTable(float x, std::uint8_t* t);
// t[i] = 255 - i.
void makeInverseTable(std::uint8_t* t);
// t[i] = 0 below n, 255 from n on.
void makeThresholdTable(int n, std::uint8_t* t);
// 256 signed offsets: t[i] = trunc((i - 128) x), no rounding.
void makeOffsetTable(float x, std::int16_t* t);
// 1024 entries: t[i] = trunc(i x + 0.5).
void makeScaledTable(float x, std::uint16_t* t);

// b = t[b] for each of the W bytes.
void applyTable(std::uint8_t* b, int W, const std::uint8_t* t);
// b = clamp(b + t[d], 0, 255) for each of the W bytes.
void addTableOffset(std::uint8_t* b, const std::uint8_t* d, int W, const std::int16_t* t);

}  // namespace tessary
