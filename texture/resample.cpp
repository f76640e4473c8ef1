/*
 * Scales a grey image by bilinear interpolation, stepping through the source in 16.16 fixed point.
 * The right and bottom neighbours wrap to column and row 0, so the result still tiles. Source and
 * destination are row-pointer tables, and the cursor gets each finished row index, then -1.
 */
#include "texture/resample.h"

#include "core/cursor.h"

namespace tessary {

void resampleWrap(const std::uint8_t* const* source, std::int32_t width, std::int32_t height,
                  std::uint8_t* const* destination, std::int32_t newWidth, std::int32_t newHeight) {
  // Steps in 16.16 fixed point; positions kept in 64 bits so that wide
  // textures cannot overflow them.
  const auto xStep = static_cast<std::int64_t>(static_cast<double>(width) / newWidth * 65536);
  const auto yStep = static_cast<std::int64_t>(static_cast<double>(height) / newHeight * 65536);
  std::int64_t sy = 0;
  for (std::int32_t j = 0; j < newHeight; ++j, sy += yStep) {
    const auto y0 = static_cast<std::int32_t>(sy >> 16);
    const std::int32_t y1 = y0 + 1 >= height ? 0 : y0 + 1;
    const auto fy = static_cast<std::int32_t>((sy >> 8) & 255);
    const std::uint8_t* above = source[y0];
    const std::uint8_t* below = source[y1];
    std::uint8_t* out = destination[j];
    std::int64_t sx = 0;
    for (std::int32_t k = 0; k < newWidth; ++k, sx += xStep) {
      const auto x0 = static_cast<std::int32_t>(sx >> 16);
      const std::int32_t x1 = x0 + 1 >= width ? 0 : x0 + 1;
      const auto fx = static_cast<std::int32_t>((sx >> 8) & 255);
      // Weights run 0 to 255. With fx 128 and fy 0 they are 127 and 128, summing to 255. With both
      // 128 they sum to 253, since the divisions truncate, so the result can come out slightly
      // dark.
      const std::int32_t w00 = (255 - fx) * (255 - fy) / 255, w10 = fx * (255 - fy) / 255;
      const std::int32_t w01 = (255 - fx) * fy / 255, w11 = fx * fy / 255;
      out[k] = static_cast<std::uint8_t>((w00 * above[x0] + w10 * above[x1] + w01 * below[x0] + w11 * below[x1]) / 255);
    }
    animateCursor(j);
  }
  animateCursor(-1);
}

}  // namespace tessary
