#include "effects/fennow/positions.h"

#include <cstring>

#include "core/random.h"

namespace tessary {
namespace {

// One draw: the coordinate moved by scatterTable[v >> 9], up on an odd draw
// and down on an even one, kept within 0 ... M - 1.
int sprayed(int centre, int M, const std::uint8_t* scatterTable) {
  const int v = rand();
  const int step = scatterTable[v >> 9];
  const int moved = (v & 1) != 0 ? centre + step : centre - step;
  return moved < 0 ? 0 : moved >= M ? M - 1 : moved;
}

// The running k-th smallest value of one coordinate over a sliding window.
struct RunningRank {
  std::uint32_t* counts;
  int value = 0;          // the current k-th smallest value
  std::uint32_t below = 0;  // window values smaller than it

  // Scans up from 0 for the first value whose running count reaches k.
  void find(std::uint32_t k) {
    std::uint32_t sum = 0;
    int v = 0;
    while (sum + counts[v] < k) sum += counts[v++];
    value = v;
    below = sum;
  }
  // One value leaves the window and one enters (without a branch on either:
  // the values are random).
  void exchange(int leaving, int entering) {
    --counts[leaving];
    ++counts[entering];
    below += static_cast<std::uint32_t>(entering < value) - static_cast<std::uint32_t>(leaving < value);
  }
  // Walks the value to the k-th smallest after the window moved.
  void settle(std::uint32_t k) {
    if (below > k - 1) {
      do below -= counts[--value];
      while (below > k - 1);
    } else {
      while (below + counts[value] <= k - 1) below += counts[value++];
    }
  }
};

// v itself when it lies in 0 ... n - 1, else mirrored back about n - 1, or
// n - 1 when even the mirror lies outside.
int mirroredBack(int v, int n) {
  if (v <= n - 1) return v;
  const int back = 2 * (n - 1) - v;
  return back < 0 ? n - 1 : back;
}

template <int P>
void samplePixels(const Position* positions, int W, int H, const std::uint8_t* image, std::uint8_t* out) {
  const std::size_t rowBytes = static_cast<std::size_t>(W) * P;
  for (int x = 0; x < W; ++x) {
    const std::size_t column = mirroredBack(positions[x].x, W), row = mirroredBack(positions[x].y, H);
    const std::uint8_t* pixel = image + row * rowBytes + column * P;
    for (int c = 0; c < P; ++c) out[x * P + c] = pixel[c];
  }
}

}  // namespace

void scatterPositions(int s, int W, int M, const std::uint8_t* scatterTable, Position* row) {
  for (int x = 0; x < W; ++x) {
    row[x].x = static_cast<std::uint16_t>(sprayed(x, M, scatterTable));
    row[x].y = static_cast<std::uint16_t>(sprayed(s, M, scatterTable));
  }
}

void rankPositions(int count, const Position* const* rows, int span, int k, int W, PositionHistograms histograms,
                   Position* out) {
  const auto bins = static_cast<std::size_t>(histograms.M) * sizeof(std::uint32_t);
  std::memset(histograms.x, 0, bins);
  std::memset(histograms.y, 0, bins);
  RunningRank rx{histograms.x}, ry{histograms.y};
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < span; ++j) {
      ++rx.counts[rows[i][j].x];
      ++ry.counts[rows[i][j].y];
    }
  }
  const auto wanted = static_cast<std::uint32_t>(k);
  rx.find(wanted);
  ry.find(wanted);
  out[0] = {static_cast<std::uint16_t>(rx.value), static_cast<std::uint16_t>(ry.value)};
  for (int x = 1; x < W; ++x) {
    for (int i = 0; i < count; ++i) {
      const Position leaving = rows[i][x - 1], entering = rows[i][x - 1 + span];
      rx.exchange(leaving.x, entering.x);
      ry.exchange(leaving.y, entering.y);
    }
    rx.settle(wanted);
    ry.settle(wanted);
    out[x] = {static_cast<std::uint16_t>(rx.value), static_cast<std::uint16_t>(ry.value)};
  }
}

void samplePositions(const Position* positions, int W, int H, int P, const std::uint8_t* image, std::uint8_t* out) {
  if (P == 3) {
    samplePixels<3>(positions, W, H, image, out);
  } else {
    samplePixels<1>(positions, W, H, image, out);
  }
}

}  // namespace tessary
