#include "core/row_window.h"

#include <algorithm>
#include <cstring>

#include "core/framework.h"
#include "core/memory.h"

namespace tessary {

void mirrorRowMargins(std::uint8_t* row, int width, int margin, int bytesPerPixel) {
  for (int k = 1; k <= margin; ++k) {
    std::memcpy(row + (margin - k) * bytesPerPixel, row + (margin + k) * bytesPerPixel, bytesPerPixel);
    std::memcpy(row + (margin + width - 1 + k) * bytesPerPixel, row + (margin + width - 1 - k) * bytesPerPixel,
                bytesPerPixel);
  }
}

int feedRowWindow(int halfRows, int halfCols, int ringRows, int width, const Rect16& rect, std::int32_t& loadedRow,
                  std::int32_t& readyRow, int bytesPerPixel, const std::uint8_t* sourceRow, std::uint8_t** ring,
                  int newRow) {
  const std::int32_t top = rect.top, bottom = rect.bottom;
  const std::int32_t d = loadedRow;
  const std::size_t rowBytes = static_cast<std::size_t>(width + 2 * halfCols) * bytesPerPixel;
  auto slot = [&](std::int32_t y) { return ring[(y - top) % ringRows]; };

  if (newRow == 1 && d < bottom) {
    std::uint8_t* row = slot(d);
    std::memcpy(row + halfCols * bytesPerPixel, sourceRow, static_cast<std::size_t>(width) * bytesPerPixel);
    mirrorRowMargins(row, width, halfCols, bytesPerPixel);
    ++loadedRow;
  }
  if (d < top + halfRows) return 0;
  if (d == top + halfRows && newRow == 1) {
    // Row top - k holds row top + k.
    // (In an even ring the last of these copies is a row onto itself.)
    for (int i = 0; i < halfRows; ++i) std::memmove(ring[ringRows - 1 - i], ring[i + 1], rowBytes);
    ++readyRow;
    return 1;
  }
  if (d > top + halfRows && d < bottom) {
    ++readyRow;
    return 1;
  }
  if (d >= bottom) {
    if (readyRow >= bottom) return 0;
    // Row bottom - 1 + k holds row bottom - 1 - k.
    // (In an even ring this can be a row onto itself.)
    std::memmove(slot(d), ring[(2 * bottom - 2 - top - d) % ringRows], rowBytes);
    ++readyRow;
    ++loadedRow;
    return 1;
  }
  return 0;
}

void RowWindow::configure(int halfRows, int halfCols, int ringRows, int width, int bytesPerPixel) {
  halfRows_ = halfRows;
  halfCols_ = halfCols;
  ringRows_ = ringRows;
  width_ = width;
  bytesPerPixel_ = bytesPerPixel;
  // An unused window (no ring) reads nothing; an even one reaches further on one side.
  if (ringRows > 0) countRowReach(std::max(halfRows, ringRows - 1 - halfRows));
}

bool RowWindow::allocate() {
  if (ringRows_ > maxRingRows) return false;
  return allocateRows(ring_, ringRows_, halfCols_, width_, static_cast<std::int16_t>(bytesPerPixel_)) == 0;
}

void RowWindow::release() { freeRows(ringRows_ < maxRingRows ? ringRows_ : maxRingRows, ring_); }

void RowWindow::start(const Rect16& rect) {
  rect_ = rect;
  startStage(rect.top, rect.bottom);
}

bool RowWindow::feed(const RowStage& before, const std::uint8_t* row) {
  Feed how = feedFrom(before);
  produced = how != Feed::skip &&
             feedRowWindow(halfRows_, halfCols_, ringRows_, width_, rect_, loadedRow, readyRow, bytesPerPixel_, row,
                           ring_, how == Feed::newRow ? 1 : 0) == 1;
  return produced;
}

}  // namespace tessary
