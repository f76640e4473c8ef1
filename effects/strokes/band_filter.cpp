/*
 * Runs the diagonal rank filter as one chain stage. configure stores the band and sizes the row
 * window, start binds both to the filter rectangle, and each feed that completes a window filters
 * one row.
 */
#include "effects/strokes/band_filter.h"

#include "effects/strokes/diagonal_rank.h"

namespace tessary {

void BandFilter::configure(int L, int n, int direction, int r, int W, int P) {
  length_ = L;
  width_ = n;
  direction_ = direction;
  rank_ = r;
  columns_ = W;
  planes_ = P;
  window_.configure(L / 2, bandMargin(L, n), L, W, P);
}

void BandFilter::start(const Rect16& rect) {
  rect_ = rect;
  window_.start(rect);
}

bool BandFilter::feed(const RowStage& before, const std::uint8_t* row, std::uint8_t* out) {
  if (!window_.feed(before, row)) return false;
  // Any plane count other than 3 uses the grey form.
  if (planes_ == 3) {
    diagonalRankRgb(length_, width_, direction_, rank_, columns_, rect_, window_.readyRow, out, window_.rows());
  } else {
    diagonalRank(length_, width_, direction_, rank_, columns_, rect_, window_.readyRow, out, window_.rows());
  }
  return true;
}

}  // namespace tessary
