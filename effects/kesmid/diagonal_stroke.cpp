#include "effects/kesmid/diagonal_stroke.h"

#include <algorithm>

namespace tessary {
namespace {

// Sums are formed a chunk of bytes at a time, on the stack.
constexpr int chunkBytes = 4096;

// Sums are at most 49 x 255, so a 20-bit reciprocal divides them exactly.
constexpr int reciprocalBits = 20;

}  // namespace

void diagonalStrokeMean(int k, int W, int P, const std::uint8_t* const* rows, std::uint8_t* out) {
  const std::uint32_t reciprocal = (std::uint32_t{1} << reciprocalBits) / static_cast<std::uint32_t>(k) + 1;
  const int bytes = W * P;
  std::uint16_t sums[chunkBytes];
  for (int first = 0; first < bytes; first += chunkBytes) {
    const int n = std::min(chunkBytes, bytes - first);
    std::fill_n(sums, n, 0);
    // Row i of the window (j = i - (k - 1 - k / 2)) starts at padded column
    // x - j + k / 2 = x + k - 1 - i.
    for (int i = 0; i < k; ++i) {
      const std::uint8_t* from = rows[i] + (k - 1 - i) * P + first;
      for (int b = 0; b < n; ++b) sums[b] = static_cast<std::uint16_t>(sums[b] + from[b]);
    }
    for (int b = 0; b < n; ++b) out[first + b] = static_cast<std::uint8_t>((sums[b] * reciprocal) >> reciprocalBits);
  }
}

}  // namespace tessary
