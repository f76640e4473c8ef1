#include "effects/kesmid/diagonal_stroke.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessary {
namespace {

constexpr int maxStrokeLength = 49;

// Exact truncating division of stroke sums s <= 255 k by k: q = (s m) >> N
// with m = 2^N / k + 1 holds while 255 k^2 < 2^N, and m stays below 2^16.
struct StrokeDivider {
  explicit StrokeDivider(int k) {
    while ((1u << bits) <= 255u * static_cast<unsigned>(k * k)) ++bits;
    reciprocal = (1u << bits) / static_cast<unsigned>(k) + 1;
  }
  unsigned bits = 16;  // N, at least 16 so that the high half of a 16-bit product serves
  unsigned reciprocal = 0;
};

// Row i of the window (j = i - (k - 1 - k / 2)) starts at padded column
// x - j + k / 2 = x + k - 1 - i.
void diagonalStarts(int k, int P, const std::uint8_t* const* rows, const std::uint8_t** from) {
  for (int i = 0; i < k; ++i) from[i] = rows[i] + (k - 1 - i) * P;
}

// Bytes `begin` ... `end` - 1 of the strokes, one at a time.
void strokeMeansPlain(int k, const StrokeDivider& divider, const std::uint8_t* const* from, int begin, int end,
                      std::uint8_t* out) {
  for (int b = begin; b < end; ++b) {
    unsigned sum = 0;
    for (int i = 0; i < k; ++i) sum += from[i][b];
    out[b] = static_cast<std::uint8_t>((sum * divider.reciprocal) >> divider.bits);
  }
}

}  // namespace

void diagonalStrokeMeanPlain(int k, int W, int P, const std::uint8_t* const* rows, std::uint8_t* out) {
  const StrokeDivider divider(k);
  const std::uint8_t* from[maxStrokeLength];
  diagonalStarts(k, P, rows, from);
  strokeMeansPlain(k, divider, from, 0, W * P, out);
}

#ifdef __SSE2__
void diagonalStrokeMean(int k, int W, int P, const std::uint8_t* const* rows, std::uint8_t* out) {
  const StrokeDivider divider(k);
  const std::uint8_t* from[maxStrokeLength];
  diagonalStarts(k, P, rows, from);
  const int bytes = W * P;
  const __m128i zero = _mm_setzero_si128();
  const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(divider.reciprocal));
  const __m128i extraBits = _mm_cvtsi32_si128(static_cast<int>(divider.bits) - 16);
  int b = 0;
  // Sixteen bytes at a time, summed in registers down the k rows.
  for (; b + 16 <= bytes; b += 16) {
    __m128i low = zero, high = zero;
    for (int i = 0; i < k; ++i) {
      const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[i] + b));
      low = _mm_add_epi16(low, _mm_unpacklo_epi8(samples, zero));
      high = _mm_add_epi16(high, _mm_unpackhi_epi8(samples, zero));
    }
    low = _mm_srl_epi16(_mm_mulhi_epu16(low, reciprocal), extraBits);
    high = _mm_srl_epi16(_mm_mulhi_epu16(high, reciprocal), extraBits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), _mm_packus_epi16(low, high));
  }
  strokeMeansPlain(k, divider, from, b, bytes, out);
}
#else
void diagonalStrokeMean(int k, int W, int P, const std::uint8_t* const* rows, std::uint8_t* out) {
  diagonalStrokeMeanPlain(k, W, P, rows, out);
}
#endif

}  // namespace tessary
