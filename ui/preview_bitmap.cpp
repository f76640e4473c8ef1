/*
 * Turns plug-in image rows into bottom-up blue-green-red bitmaps and works out the display calls
 * that draw them. It finds the 128-pixel tiles a reduced area is cut into, each stretched onto its
 * part of the fitted rectangle, and a draw whose destination is widened to a multiple of 4 pixels
 * while its source grows to keep the scale. Nothing here keeps state.
 */
#include "ui/preview_bitmap.h"

#include <algorithm>

namespace tessary::ui {

void copyToBitmap(const std::uint8_t* const* rows, int planes, std::int32_t column, std::int32_t row,
                  std::int32_t width, std::int32_t height, std::uint8_t* bitmap, std::int32_t bitmapWidth,
                  std::int32_t bitmapHeight) {
  const std::size_t stride = static_cast<std::size_t>(bitmapWidth) * 3;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = rows[row + y] + static_cast<std::size_t>(column) * planes;
    // Row y of the block lands y rows above the bitmap's last row, because the bitmap is stored
    // bottom-up.
    std::uint8_t* out = bitmap + static_cast<std::size_t>(bitmapHeight - 1 - y) * stride;
    if (planes == 3) {
      for (std::int32_t x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    } else {
      for (std::int32_t x = 0; x < width; ++x, ++in, out += 3) out[0] = out[1] = out[2] = *in;
    }
  }
}

std::vector<Tile> planTiles(std::int32_t areaWidth, std::int32_t areaHeight, const Rect32& fitted) {
  // The reduction factor is never below 1, so an area smaller than the fitted rectangle is drawn
  // at its own size and never enlarged.
  const float scale = std::max({float(areaWidth) / float(fitted.width()), float(areaHeight) / float(fitted.height()), 1.0f});
  const auto reduced = [scale](std::int32_t n) { return static_cast<std::int32_t>(float(n) / scale); };
  const auto placed = [scale](std::int32_t n) { return static_cast<std::int32_t>(double(float(n) / scale) + 0.5); };
  std::vector<Tile> tiles;
  for (std::int32_t r = 0; r < areaHeight; r += kTileSide) {
    const std::int32_t m = std::min(kTileSide, areaHeight - r);
    for (std::int32_t c = 0; c < areaWidth; c += kTileSide) {
      const std::int32_t n = std::min(kTileSide, areaWidth - c);
      const std::int32_t left = fitted.left + placed(c), top = fitted.top + placed(r);
      // Positions round but sizes truncate and gain a pixel, so neighbouring tiles overlap rather
      // than leave a gap: at scale 4 the tile at column 128 covers 32 to 65, and the next starts
      // at 64.
      tiles.push_back({c, r, n, m, Rect32{left, top, left + reduced(n) + 1, top + reduced(m) + 1}});
    }
  }
  return tiles;
}

Draw planDraw(const Rect32& destination, std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t bitmapWidth,
              std::int32_t bitmapHeight) {
  const Draw plain{destination, destination, sourceWidth, sourceHeight};
  const std::int32_t width = destination.width(), height = destination.height();
  if (width % 4 == 0 || width <= 0 || height <= 0) return plain;
  // A 250-wide destination over 1000 source pixels gets pad 2 and becomes 252 wide, with 1000 +
  // 2125 / 250 = 1008 source pixels, still 4 to 1; the height takes the same pad.
  const std::int32_t pad = 4 - width % 4;
  // The source grows by what the extra destination pixels show, so the scale stays.
  const std::int32_t grownWidth = sourceWidth + (pad * sourceWidth + width / 2) / width;
  const std::int32_t grownHeight = sourceHeight + (pad * sourceHeight + height / 2) / height;
  if (grownWidth > bitmapWidth || grownHeight > bitmapHeight) return plain;
  return {destination,
          Rect32{destination.left, destination.top, destination.right + pad, destination.bottom + pad},
          grownWidth, grownHeight};
}

}  // namespace tessary::ui
