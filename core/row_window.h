// Row windows: a ring of padded rows that presents each output row with the
// rows above and below it, borders filled by reflection.
#pragma once

#include <cstdint>

#include "core/filter_record.h"
#include "core/row_stage.h"

namespace tessary {

// Fills the margins of a row of margin + width + margin pixels by reflection
// about the edge pixels (which are not repeated).
void mirrorRowMargins(std::uint8_t* row, int width, int margin, int bytesPerPixel);

// Loads sourceRow (when newRow is 1) into the ring and returns 1 when the
// window of output row readyRow - 1 is complete. loadedRow and readyRow start
// at rect.top; after the last input row, calls with newRow 0 complete the
// bottom rows by reflection.
int feedRowWindow(int halfRows, int halfCols, int ringRows, int width, const Rect16& rect, std::int32_t& loadedRow,
                  std::int32_t& readyRow, int bytesPerPixel, const std::uint8_t* sourceRow, std::uint8_t** ring,
                  int newRow);

// A row window as a stage of an effect's chain. Its ring rows are the
// window: rows() in ring order serves any filter that does not care about
// row order.
class RowWindow : public RowStage {
 public:
  static constexpr int maxRingRows = 128;

  // ringRows is 2 halfRows + 1, or 2 halfRows for an even window. Counts
  // the rows the window reaches into the effect's row reach.
  void configure(int halfRows, int halfCols, int ringRows, int width, int bytesPerPixel);
  bool allocate();
  void release();
  void start(const Rect16& rect);
  // Feeds `row` when the stage before produced it, drains when that stage
  // has finished, and does nothing otherwise. Sets and returns `produced`.
  bool feed(const RowStage& before, const std::uint8_t* row);

  std::uint8_t* const* rows() const { return ring_; }
  int ringRows() const { return ringRows_; }
  // The ring row holding image row y of the current window.
  std::uint8_t* row(std::int32_t y) const { return ring_[((y - top) % ringRows_ + ringRows_) % ringRows_]; }

 private:
  int halfRows_ = 0, halfCols_ = 0, ringRows_ = 0, width_ = 0, bytesPerPixel_ = 1;
  Rect16 rect_{};
  std::uint8_t* ring_[maxRingRows] = {};
};

}  // namespace tessary
