/*
 * Gives a stored image's rows in its displayed orientation, one at a time from the top. The first
 * call to next reads every stored row and cuts them into square tiles of side_ pixels kept in
 * tiles_. Output rows come from band_, the stored rectangle behind side_ output rows, loaded from
 * the tiles each time the next row reaches bandEnd_. storedX and storedY map an output pixel back
 * to its stored one through the swap and mirror flags, and nextRow_ only moves forward.
 */
#include "hosts/tessary/turned_rows.h"

#include <algorithm>
#include <cstring>

namespace tessary::cli {
namespace {

// Rounds up: 1000 pixels in tiles of 256 need 4 tiles.
int tilesFor(int pixels, int side) { return (pixels + side - 1) / side; }

}  // namespace

TurnedRows::TurnedRows(int storedWidth, int storedHeight, int channels, int orientation, int tileSide,
                       std::size_t tileMemory)
    : storedWidth_(storedWidth),
      storedHeight_(storedHeight),
      channels_(channels),
      side_(tileSide),
      swapped_(swapsSides(orientation)),
      // The orientations whose stored picture runs right to left, or bottom
      // to top, once any swap is made.
      mirrorX_(orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8),
      mirrorY_(orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7),
      tilesAcross_(tilesFor(storedWidth, tileSide)),
      tiles_(tilesAcross_ * tilesFor(storedHeight, tileSide),
             static_cast<std::size_t>(tileSide) * tileSide * channels, tileMemory) {}

int TurnedRows::storedX(int x, int y) const {
  // With the sides swapped, an output row runs down a stored column; mirroring then counts from
  // the far edge, so along 0 in a 100-wide image gives stored x 99.
  const int along = swapped_ ? y : x;
  return mirrorX_ ? storedWidth_ - 1 - along : along;
}

int TurnedRows::storedY(int x, int y) const {
  const int along = swapped_ ? x : y;
  return mirrorY_ ? storedHeight_ - 1 - along : along;
}

bool TurnedRows::storeAll(const StoredRow& stored, std::string& reason) {
  const std::size_t rowBytes = static_cast<std::size_t>(storedWidth_) * channels_;
  const std::size_t tileRowBytes = static_cast<std::size_t>(side_) * channels_;
  std::vector<std::uint8_t> rows(rowBytes * side_);
  // Stored rows are taken side_ at a time and cut into one row of tiles, tile number being tile
  // row times tilesAcross_ plus column.
  for (int top = 0; top < storedHeight_; top += side_) {
    const int count = std::min(side_, storedHeight_ - top);
    for (int r = 0; r < count; ++r) {
      if (!stored(rows.data() + rowBytes * r, reason)) return false;
    }
    for (int tx = 0; tx < tilesAcross_; ++tx) {
      std::uint8_t* tile = tiles_.write(top / side_ * tilesAcross_ + tx);
      if (tile == nullptr) {
        reason = tiles_.failure();
        return false;
      }
      const int left = tx * side_;
      // Edge tiles get only the pixels left: at left 768 in a 1000-wide image, 232 pixels; the
      // rest of such a tile is never written.
      const std::size_t bytes = static_cast<std::size_t>(std::min(side_, storedWidth_ - left)) * channels_;
      for (int r = 0; r < count; ++r) {
        std::memcpy(tile + tileRowBytes * r, rows.data() + rowBytes * r + static_cast<std::size_t>(left) * channels_,
                    bytes);
      }
    }
  }
  // Set only once every tile is stored, so storeAll runs just once.
  stored_ = true;
  return true;
}

bool TurnedRows::loadBand(int top, std::string& reason) {
  const int bottom = std::min(top + side_, height()) - 1;
  // The band's corners bound the stored rectangle it shows.
  const int x0 = storedX(0, top), x1 = storedX(width() - 1, bottom);
  const int y0 = storedY(0, top), y1 = storedY(width() - 1, bottom);
  bandLeft_ = std::min(x0, x1);
  bandTop_ = std::min(y0, y1);
  bandWidth_ = std::max(x0, x1) - bandLeft_ + 1;
  bandHeight_ = std::max(y0, y1) - bandTop_ + 1;
  bandEnd_ = bottom + 1;
  band_.resize(static_cast<std::size_t>(bandWidth_) * bandHeight_ * channels_);
  const std::size_t tileRowBytes = static_cast<std::size_t>(side_) * channels_;
  // Every tile overlapping the rectangle, ends included.
  for (int ty = bandTop_ / side_; ty <= (bandTop_ + bandHeight_ - 1) / side_; ++ty) {
    for (int tx = bandLeft_ / side_; tx <= (bandLeft_ + bandWidth_ - 1) / side_; ++tx) {
      const std::uint8_t* tile = tiles_.read(ty * tilesAcross_ + tx);
      if (tile == nullptr) {
        reason = tiles_.failure();
        return false;
      }
      // The part of the tile inside the band.
      const int left = std::max(tx * side_, bandLeft_), right = std::min((tx + 1) * side_, bandLeft_ + bandWidth_);
      const int upper = std::max(ty * side_, bandTop_), lower = std::min((ty + 1) * side_, bandTop_ + bandHeight_);
      for (int y = upper; y < lower; ++y) {
        std::memcpy(band_.data() + ((static_cast<std::size_t>(y - bandTop_) * bandWidth_) + (left - bandLeft_)) * channels_,
                    tile + tileRowBytes * (y - ty * side_) + static_cast<std::size_t>(left - tx * side_) * channels_,
                    static_cast<std::size_t>(right - left) * channels_);
      }
    }
  }
  return true;
}

bool TurnedRows::next(const StoredRow& stored, std::uint8_t* row, std::string& reason) {
  if (!stored_ && !storeAll(stored, reason)) return false;
  const int y = nextRow_++;
  // A row at or past bandEnd_ starts a new band at that row.
  if (y >= bandEnd_ && !loadBand(y, reason)) return false;
  for (int x = 0; x < width(); ++x, row += channels_) {
    // The stored pixel's place in band_, counted from the band's top-left corner.
    const std::size_t at = static_cast<std::size_t>(storedY(x, y) - bandTop_) * bandWidth_ + (storedX(x, y) - bandLeft_);
    std::memcpy(row, band_.data() + at * channels_, static_cast<std::size_t>(channels_));
  }
  return true;
}

}  // namespace tessary::cli
