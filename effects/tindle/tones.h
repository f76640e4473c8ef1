// The tones of tindle's sheet: mixing a row towards another by a fixed
// weight through two tables, and the two-tone colouring of RGB rows.
#pragma once

#include <cstdint>

namespace tessary {

// A mix of weight w as two tables: taken[i] = trunc(w i + 0.5) of the other
// row, kept[i] = i - taken[i] of the row itself.
struct MixTables {
  std::uint8_t kept[256], taken[256];
};
void makeMixTables(float weight, MixTables& tables);

// value = kept[value] + taken[other] (W bytes).
void mixRows(std::uint8_t* value, const std::uint8_t* other, int W, const MixTables& tables);

// Each pixel of `hsv` (3 bytes a pixel) becomes the H, S, V of `dark` where
// grey[x] is below the threshold, else of `light`.
void twoToneHsv(const std::uint8_t* grey, std::uint8_t* hsv, int W, int threshold, const std::uint8_t* dark,
                const std::uint8_t* light);

}  // namespace tessary
