/*
 * Computes the rank filter on interleaved RGB rows with one sliding histogram per channel. Each
 * histogram starts from the first K columns of all R rows. It then moves one pixel per output by
 * removing one column and adding the next.
 */
#include "imageops/rank_filters_rgb.h"

#include "imageops/sliding_histogram.h"

namespace tessary {
namespace {

template <class Histogram>
void slideRank(int R, int K, int k, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  Histogram histogram[3];
  for (Histogram& h : histogram) h.clear();
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < 3 * K; j += 3) {
      histogram[0].add(rows[r][j]);
      histogram[1].add(rows[r][j + 1]);
      histogram[2].add(rows[r][j + 2]);
    }
  }
  // rank looks for the first value with more than wanted values at or below it, so the k-th
  // smallest needs k - 1: k 1 gives the minimum and k = R K the maximum.
  const int wanted = k - 1;
  for (int x = 0;; ++x) {
    for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<std::uint8_t>(histogram[c].rank(wanted));
    if (x + 1 == W) break;
    // Slide one pixel: the column x leaves, the column x + K enters.
    const int leavingAt = 3 * x, enteringAt = 3 * (x + K);
    for (int r = 0; r < R; ++r) {
      const std::uint8_t* row = rows[r];
      for (int c = 0; c < 3; ++c) {
        histogram[c].remove(row[leavingAt + c]);
        histogram[c].add(row[enteringAt + c]);
      }
    }
  }
}

}  // namespace

int rankFilterRgb(int R, int K, int k, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  if (R * K <= SmallWindowHistogram::capacity) {
    slideRank<SmallWindowHistogram>(R, K, k, W, out, rows);
  } else {
    slideRank<LargeWindowHistogram>(R, K, k, W, out, rows);
  }
  return 1;
}

}  // namespace tessary
