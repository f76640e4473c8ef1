#include "imageops/range_filters.h"

namespace tessary {
namespace {

// The window of one channel: its histogram, the minimum m with the count of
// values below it, and the maximum M with the count of values below it.
struct Spread {
  std::int32_t count[256];
  int m, belowM, top, belowTop;

  // Seats m and M on a freshly filled histogram of n values.
  void seat(int n) {
    int total = 0;
    m = 0;
    while (total + count[m] < 1) total += count[m++];
    belowM = total;
    top = m;
    while (total + count[top] < n) total += count[top++];
    belowTop = total;
  }
  void remove(int value) {
    --count[value];
    belowM -= value < m;
    belowTop -= value < top;
  }
  void add(int value) {
    ++count[value];
    belowM += value < m;
    belowTop += value < top;
  }
  // Moves m and M to the new window's minimum and maximum of n values.
  int reseat(int n) {
    while (belowM + count[m] < 1) belowM += count[m++];
    while (belowM > 0) belowM -= count[--m];
    while (belowTop > n - 1) belowTop -= count[--top];
    while (belowTop + count[top] <= n - 1) belowTop += count[top++];
    return top - m;
  }
};

// P interleaved channels, each with its own window; channels 0 ... P - 1
// handled in order within a row.
template <int P>
void slideRange(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  const int n = R * K;
  Spread spread[P] = {};
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < P * K; j += P) {
      for (int c = 0; c < P; ++c) ++spread[c].count[rows[r][j + c]];
    }
  }
  for (int c = 0; c < P; ++c) {
    spread[c].seat(n);
    out[c] = static_cast<std::uint8_t>(spread[c].top - spread[c].m);
  }
  for (int x = 1; x < W; ++x) {
    const int leavingAt = P * (x - 1), enteringAt = P * (x + K - 1);
    for (int r = 0; r < R; ++r) {
      const std::uint8_t* row = rows[r];
      for (int c = 0; c < P; ++c) {
        spread[c].remove(row[leavingAt + c]);
        spread[c].add(row[enteringAt + c]);
      }
    }
    for (int c = 0; c < P; ++c) out[P * x + c] = static_cast<std::uint8_t>(spread[c].reseat(n));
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
