/*
 * Delays rows through a ring of D row buffers. delayRows reads the row stored D calls earlier from
 * slot (loaded - rect.top) mod D, then writes the new row into the same slot. RowDelay wraps this
 * as a chain stage: allocate needs the sizes from configure, and feed needs the rectangle from
 * start.
 */
#include "imageops/row_delay.h"

#include <cstring>

#include "core/memory.h"

namespace tessary {

int delayRows(int D, int len, const Rect16& rect, std::int32_t& loaded, std::int32_t& ready,
              const std::uint8_t* source, std::uint8_t* destination, std::uint8_t* const* ring, int newRow) {
  const auto bytes = static_cast<std::size_t>(len);
  if (D == 0) {
    if (newRow != 1) return 0;
    std::memcpy(destination, source, bytes);
    return 1;
  }
  const std::int32_t c = loaded, i = c - rect.top;
  int result = 0;
  // A row comes out only once D rows have entered: with D 2, the third call reads slot 0, which
  // the first call filled.
  if (ready < rect.bottom && i >= D) {
    std::memcpy(destination, ring[i % D], bytes);
    ++ready;
    result = 1;
  }
  if (newRow == 1 && c < rect.bottom) {
    std::memcpy(ring[i % D], source, bytes);
    ++loaded;
  }
  // Past the bottom, loaded keeps advancing so that i walks through the remaining slots in order
  // while they drain.
  if (c >= rect.bottom) ++loaded;
  return result;
}

void RowDelay::configure(int delay, int length) {
  delay_ = delay;
  length_ = length;
}

bool RowDelay::allocate() {
  if (delay_ > maxRingRows) return false;
  return allocateRows(ring_, delay_, 0, length_, 1) == 0;
}

void RowDelay::release() { freeRows(delay_ < maxRingRows ? delay_ : maxRingRows, ring_); }

void RowDelay::start(const Rect16& rect) {
  rect_ = rect;
  startStage(rect.top, rect.bottom);
}

bool RowDelay::feed(const RowStage& before, const std::uint8_t* source, std::uint8_t* destination) {
  const Feed how = feedFrom(before);
  produced = how != Feed::skip &&
             delayRows(delay_, length_, rect_, loadedRow, readyRow, source, destination, ring_,
                       how == Feed::newRow ? 1 : 0) == 1;
  // Without a ring the row passes straight through; count it here.
  if (delay_ == 0 && produced) {
    ++loadedRow;
    ++readyRow;
  }
  return produced;
}

}  // namespace tessary
