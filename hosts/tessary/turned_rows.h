// A picture turned upright by its EXIF orientation without holding it whole:
// the stored rows go into square tiles (kept in memory as far as a bound
// allows, in a temporary file beyond), and the upright rows are then made a
// band at a time from the tiles that band needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/tessary/spilled_rows.h"

namespace tessary::cli {

class TurnedRows {
 public:
  // Reads the next stored row, from the top; false with a reason.
  using StoredRow = std::function<bool(std::uint8_t* row, std::string& reason)>;

  static constexpr int defaultTileSide = 64;
  static constexpr std::size_t defaultTileMemory = 4 * 1024 * 1024;

  // The stored picture's size; `orientation` is the EXIF value, 1 ... 8.
  TurnedRows(int storedWidth, int storedHeight, int channels, int orientation, int tileSide = defaultTileSide,
             std::size_t tileMemory = defaultTileMemory);

  // Orientations 5 ... 8 swap width and height.
  static bool swapsSides(int orientation) { return orientation >= 5; }
  int width() const { return swapped_ ? storedHeight_ : storedWidth_; }
  int height() const { return swapped_ ? storedWidth_ : storedHeight_; }

  // The next upright row, from the top; the first call reads every stored
  // row through `stored`. False with a reason.
  bool next(const StoredRow& stored, std::uint8_t* row, std::string& reason);

 private:
  // The stored pixel shown at upright (x, y).
  int storedX(int x, int y) const;
  int storedY(int x, int y) const;
  bool storeAll(const StoredRow& stored, std::string& reason);
  // Gathers the stored pixels the upright rows [top, top + side) show.
  bool loadBand(int top, std::string& reason);

  int storedWidth_, storedHeight_, channels_, side_;
  bool swapped_, mirrorX_, mirrorY_;
  int tilesAcross_;
  SpilledRows tiles_;        // tile (tx, ty) is "row" ty * tilesAcross_ + tx
  bool stored_ = false;
  int nextRow_ = 0;
  // The stored rectangle of the band in hand, whole rows of it.
  int bandLeft_ = 0, bandTop_ = 0, bandWidth_ = 0, bandHeight_ = 0, bandEnd_ = 0;
  std::vector<std::uint8_t> band_;
};

}  // namespace tessary::cli
