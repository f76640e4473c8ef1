/*
 * Computes the truncated mean of an R x K window of (u, v) pairs: each chunk first sums its
 * columns over the R rows, then slides a K-column total along the row, adding the entering column
 * and dropping the leaving one.
 */
#include "effects/ostrum/pair_mean.h"

#include <algorithm>

#include "effects/ostrum/exact_divider.h"

namespace tessary {
namespace {

// Column sums are formed a chunk of pairs at a time, on the stack.
constexpr int chunkPairs = 1024;
constexpr int maxSide = 15;

}  // namespace

void pairMean(int R, int K, int W, std::uint16_t* out, const std::uint8_t* const* rows) {
  // With R, K <= 15 a sum is at most 225 x 65535, below 2^24, so the divide stays exact.
  const ExactDivider divide(static_cast<std::uint32_t>(R * K));
  std::uint32_t columns[2 * (chunkPairs + maxSide - 1)];
  for (int x0 = 0; x0 < W; x0 += chunkPairs) {
    const int n = std::min(chunkPairs, W - x0);
    const int values = 2 * (n + K - 1);  // u and v of every padded pair the chunk reads
    std::fill_n(columns, values, 0u);
    for (int r = 0; r < R; ++r) {
      const auto* pairs = reinterpret_cast<const std::uint16_t*>(rows[r]) + 2 * x0;
      for (int c = 0; c < values; ++c) columns[c] += pairs[c];
    }
    std::uint32_t u = 0, v = 0;
    for (int j = 0; j < K; ++j) {
      u += columns[2 * j];
      v += columns[2 * j + 1];
    }
    std::uint16_t* to = out + 2 * x0;
    to[0] = static_cast<std::uint16_t>(divide(u));
    to[1] = static_cast<std::uint16_t>(divide(v));
    // For K = 3 and i = 1, column pair 0 leaves and column pair 3 enters.
    for (int i = 1; i < n; ++i) {
      const std::uint32_t* leaving = columns + 2 * (i - 1);
      const std::uint32_t* entering = columns + 2 * (i + K - 1);
      u += entering[0] - leaving[0];
      v += entering[1] - leaving[1];
      to += 2;
      to[0] = static_cast<std::uint16_t>(divide(u));
      to[1] = static_cast<std::uint16_t>(divide(v));
    }
  }
}

}  // namespace tessary
