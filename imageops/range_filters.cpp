/*
 * Computes the range filter on grey or interleaved RGB rows by sliding one histogram per channel
 * along the padded rows. The first window takes the first K columns of all R rows. Each step then
 * removes the leaving column and adds the entering one, so a step costs 2R updates per channel,
 * however wide the window.
 */
#include "imageops/range_filters.h"

#include "imageops/sliding_histogram.h"

namespace tessary {
namespace {

// P interleaved channels, each with its own window histogram.
template <int P, class Histogram>
void slideRange(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  Histogram histogram[P];
  for (Histogram& h : histogram) h.clear();
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < P * K; j += P) {
      for (int c = 0; c < P; ++c) histogram[c].add(rows[r][j + c]);
    }
  }
  for (int x = 0;; ++x) {
    for (int c = 0; c < P; ++c) out[P * x + c] = static_cast<std::uint8_t>(histogram[c].spread());
    // The output is written before the slide, and the loop stops after W outputs, so only columns
    // 0 to W + K - 2 are ever read.
    if (x + 1 == W) break;
    // Slide one pixel: the column x leaves, the column x + K enters.
    const int leavingAt = P * x, enteringAt = P * (x + K);
    for (int r = 0; r < R; ++r) {
      const std::uint8_t* row = rows[r];
      for (int c = 0; c < P; ++c) {
        histogram[c].remove(row[leavingAt + c]);
        histogram[c].add(row[enteringAt + c]);
      }
    }
  }
}

template <int P>
void slideRange(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  // Byte counts hold at most capacity values, so larger windows take the 16-bit histogram.
  if (R * K <= SmallWindowHistogram::capacity) {
    slideRange<P, SmallWindowHistogram>(R, K, W, out, rows);
  } else {
    slideRange<P, LargeWindowHistogram>(R, K, W, out, rows);
  }
}

}  // namespace

int rangeFilter(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  slideRange<1>(R, K, W, out, rows);
  return 1;
}

int rangeFilterRgb(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  slideRange<3>(R, K, W, out, rows);
  return 1;
}

}  // namespace tessary
