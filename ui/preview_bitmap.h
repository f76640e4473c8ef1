// What the preview views hand the display service: 24-bit bottom-up
// blue-green-red bitmaps, the reduced view cut into 128 x 128 tiles, and the
// destination of each draw.
#pragma once

#include <cstdint>
#include <vector>

#include "core/preview.h"

namespace tessary::ui {

constexpr std::int32_t kTileSide = 128;
constexpr std::int32_t kTileBytes = kTileSide * kTileSide * 3;  // the one tile buffer

// Bitmap rows are padded to a multiple of 4 pixels (so each row is a whole
// number of 32-bit words).
inline std::int32_t paddedWidth(std::int32_t width) { return (width + 3) / 4 * 4; }

// Copies the block of `width` x `height` pixels at (column, row) of `rows`
// (`planes` bytes per pixel: 1 grey, 3 red-green-blue) into the top-left of a
// bottom-up bitmap of bitmapWidth (a multiple of 4) x bitmapHeight pixels:
// grey pixels become three equal bytes, red and blue are swapped.
void copyToBitmap(const std::uint8_t* const* rows, int planes, std::int32_t column, std::int32_t row,
                  std::int32_t width, std::int32_t height, std::uint8_t* bitmap, std::int32_t bitmapWidth,
                  std::int32_t bitmapHeight);

// One tile of the reduced view: the source block relative to the area's
// top-left, and where it is drawn, stretched, in the view.
struct Tile {
  std::int32_t column, row, width, height;
  Rect32 destination;
};

// The tiles of an area of areaWidth x areaHeight drawn into `fitted`: left to
// right within a band of 128 rows, bands top to bottom.
std::vector<Tile> planTiles(std::int32_t areaWidth, std::int32_t areaHeight, const Rect32& fitted);

// One call of the display service: a source block of the bitmap drawn into
// `destination`, with everything outside `clip` left alone.
struct Draw {
  Rect32 clip;
  Rect32 destination;
  std::int32_t sourceWidth, sourceHeight;
};

// The draw of a sourceWidth x sourceHeight block at the bitmap's top-left
// into `destination`. A destination width that is not a multiple of 4 is
// widened and heightened to the next multiple, the source grown in the same
// proportion where the bitmap (bitmapWidth x bitmapHeight) holds it, and the
// draw clipped to the original destination.
Draw planDraw(const Rect32& destination, std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t bitmapWidth,
              std::int32_t bitmapHeight);

}  // namespace tessary::ui
