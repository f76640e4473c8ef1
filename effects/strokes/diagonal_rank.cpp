#include "effects/strokes/diagonal_rank.h"

#include <cstring>

namespace tessary {
namespace {

// The sliding-histogram rank over P interleaved channels that share one band.
// base[i] points at the first band byte of window row i for pixel 0.
template <int P>
void rankAlongBand(int L, int n, int r, int W, const std::uint8_t* const* base, std::uint8_t* out) {
  std::int32_t counts[P][256];
  std::memset(counts, 0, sizeof counts);
  for (int i = 0; i < L; ++i) {
    for (int j = 0; j < P * n; ++j) ++counts[j % P][base[i][j]];
  }
  // d[c] is the smallest value with more than r - 1 band values at or below
  // it; below[c] counts the band values smaller than d[c].
  const int wanted = r - 1;
  int d[P], below[P];
  for (int c = 0; c < P; ++c) {
    d[c] = 0;
    below[c] = 0;
    while (below[c] + counts[c][d[c]] <= wanted) below[c] += counts[c][d[c]++];
    out[c] = static_cast<std::uint8_t>(d[c]);
  }
  for (int x = 1; x < W; ++x) {
    const int trailing = P * (x - 1), leading = P * (x - 1 + n);
    for (int i = 0; i < L; ++i) {
      const std::uint8_t* row = base[i];
      for (int c = 0; c < P; ++c) {
        const int leaving = row[trailing + c], entering = row[leading + c];
        --counts[c][leaving];
        ++counts[c][entering];
        below[c] += (entering < d[c]) - (leaving < d[c]);
      }
    }
    for (int c = 0; c < P; ++c) {
      if (below[c] > wanted) {
        while (below[c] > wanted) below[c] -= counts[c][--d[c]];
      } else {
        while (below[c] + counts[c][d[c]] <= wanted) below[c] += counts[c][d[c]++];
      }
      out[P * x + c] = static_cast<std::uint8_t>(d[c]);
    }
  }
}

template <int P>
int rankBand(int L, int n, int direction, int r, int W, const Rect16& rect, std::int32_t readyRow, std::uint8_t* out,
             const std::uint8_t* const* ring) {
  int starts[maxBandLength];
  bandStarts(L, direction, rect, readyRow, starts);
  const std::uint8_t* base[maxBandLength];
  for (int i = 0; i < L; ++i) base[i] = ring[i] + P * starts[i];
  rankAlongBand<P>(L, n, r, W, base, out);
  return 1;
}

}  // namespace

int bandMargin(int L, int n) { return L / 2 + n / 2; }

// Window row k (offset from the centre row, floor(L/2) - L + 1 ... floor(L/2))
// starts at floor(L/2) - k when rising and L - 1 - (floor(L/2) - k) when
// falling; slot i holds the row whose floor(L/2) - k is (c - i) mod L.
void bandStarts(int L, int direction, const Rect16& rect, std::int32_t readyRow, int* starts) {
  const std::int32_t c = L / 2 + readyRow + L - rect.top - 1;
  for (int i = 0; i < L; ++i) {
    const int s = static_cast<int>(((c - i) % L + L) % L);
    starts[i] = direction == bandRising ? s : L - 1 - s;
  }
}

int diagonalRank(int L, int n, int direction, int r, int W, const Rect16& rect, std::int32_t readyRow,
                 std::uint8_t* out, const std::uint8_t* const* ring) {
  return rankBand<1>(L, n, direction, r, W, rect, readyRow, out, ring);
}

int diagonalRankRgb(int L, int n, int direction, int r, int W, const Rect16& rect, std::int32_t readyRow,
                    std::uint8_t* out, const std::uint8_t* const* ring) {
  return rankBand<3>(L, n, direction, r, W, rect, readyRow, out, ring);
}

int pairAverage(const std::uint8_t* a, std::uint8_t* b, int length) {
  for (int i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>((a[i] + b[i]) >> 1);
  return 1;
}

}  // namespace tessary
