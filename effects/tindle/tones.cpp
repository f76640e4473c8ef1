/*
 * Builds a weighted row mix's two tables, which mixRows applies byte by byte, and paints 3-byte
 * pixels one of two colours by a grey threshold.
 */
#include "effects/tindle/tones.h"

#include <cstring>

#include "imageops/tables.h"

namespace tessary {

void makeMixTables(float weight, MixTables& tables) {
  makeGainTable(weight, tables.taken);
  // With w = 0.5, taken[200] = 100 and kept[200] = 100, so 200 mixed with 0 gives 100.
  for (int i = 0; i < 256; ++i) tables.kept[i] = static_cast<std::uint8_t>(i - tables.taken[i]);
}

void mixRows(std::uint8_t* value, const std::uint8_t* other, int W, const MixTables& tables) {
  for (int x = 0; x < W; ++x) value[x] = static_cast<std::uint8_t>(tables.kept[value[x]] + tables.taken[other[x]]);
}

void twoToneHsv(const std::uint8_t* grey, std::uint8_t* hsv, int W, int threshold, const std::uint8_t* dark,
                const std::uint8_t* light) {
  for (int x = 0; x < W; ++x) std::memcpy(hsv + 3 * x, grey[x] < threshold ? dark : light, 3);
}

}  // namespace tessary
