/*
 * Smooths the centre row of a three-row ring with a weighted five-point cross. Each sum is divided
 * by a + 4 by multiplying with a rounded-up 32-bit reciprocal, instead of a division.
 */
#include "imageops/cross_smooth.h"

namespace tessary {

int crossSmooth(int a, int W, int P, const Rect16& rect, std::int32_t readyRow, std::uint8_t* out,
                const std::uint8_t* const* ring) {
  // The double modulo keeps the slot index non-negative even when readyRow - rect.top - 1 is
  // negative.
  const int centre = ((readyRow - rect.top - 1) % 3 + 3) % 3;
  const std::uint8_t* c = ring[centre] + P;
  const std::uint8_t* u = ring[(centre + 2) % 3] + P;
  const std::uint8_t* d = ring[(centre + 1) % 3] + P;
  // Sums stay below 2^12, so the 32-bit reciprocal divides them exactly.
  const std::uint32_t divisor = static_cast<std::uint32_t>(a + 4);
  const std::uint64_t reciprocal = (std::uint64_t{1} << 32) / divisor + 1;
  const int bytes = W * P;
  for (int i = 0; i < bytes; ++i) {
    const std::uint32_t sum = u[i] + d[i] + c[i - P] + c[i + P] + static_cast<std::uint32_t>(a) * c[i];
    out[i] = static_cast<std::uint8_t>((sum * reciprocal) >> 32);
  }
  return 1;
}

}  // namespace tessary
