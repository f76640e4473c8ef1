// A diagonal rank filter as a stage of an effect's chain: the row window that
// holds its band and the filter run on each window it completes.
#pragma once

#include <cstdint>

#include "core/row_window.h"

namespace tessary {

class BandFilter {
 public:
  // Band L x n in `direction`, rank r, over rows of W pixels of P planes (1 or 3).
  void configure(int L, int n, int direction, int r, int W, int P);
  bool allocate() { return window_.allocate(); }
  void release() { window_.release(); }
  void start(const Rect16& rect);
  // Feeds `row` as RowWindow::feed does; when the window completes a row,
  // filters it into `out` and returns true.
  bool feed(const RowStage& before, const std::uint8_t* row, std::uint8_t* out);
  // The stage that later stages are fed from.
  const RowStage& stage() const { return window_; }

 private:
  int length_ = 0, width_ = 0, direction_ = 0, rank_ = 0, columns_ = 0, planes_ = 1;
  Rect16 rect_{};
  RowWindow window_;
};

}  // namespace tessary
