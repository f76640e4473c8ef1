// The histogram of a sliding window of byte values, kept at two levels (256
// single values and 16 blocks of 16) so that a rank, the lowest or the
// highest value is found with a few vector steps instead of a walk along the
// bins. Counts change by whole vectors, so that the search that follows
// reads them back without waiting. Internal to the window filters.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace tessary {

class SlidingHistogram {
 public:
  // A window holds at most 65535 values.
  void clear() {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 256; i += 8) store(fine_ + i, zero);
    blocksLow_ = blocksHigh_ = zero;
  }
  void add(int v) {
    const std::uint16_t* unit = oneHot[v >> 4];
    blocksLow_ = _mm_add_epi16(blocksLow_, load(unit));
    blocksHigh_ = _mm_add_epi16(blocksHigh_, load(unit + 8));
    ++fine_[v];
  }
  void remove(int v) {
    const std::uint16_t* unit = oneHot[v >> 4];
    blocksLow_ = _mm_sub_epi16(blocksLow_, load(unit));
    blocksHigh_ = _mm_sub_epi16(blocksHigh_, load(unit + 8));
    --fine_[v];
  }
  // The smallest value with more than `wanted` window values at or below
  // it: the k-th smallest for wanted = k - 1.
  int rank(int wanted) const {
    int below = 0;
    const int block = leadingAtMost(blocksLow_, blocksHigh_, 0, wanted, below);
    const std::uint16_t* sixteen = fine_ + 16 * block;
    return 16 * block + leadingAtMost(load(sixteen), load(sixteen + 8), below, wanted, below);
  }
  // The largest less the smallest value of a non-empty window.
  int spread() const {
    const unsigned used = occupied(blocksLow_, blocksHigh_);
    const int low = __builtin_ctz(used), high = 31 - __builtin_clz(used);
    const std::uint16_t* lowest = fine_ + 16 * low;
    const std::uint16_t* highest = fine_ + 16 * high;
    return 16 * (high - low) + 31 - __builtin_clz(occupied(load(highest), load(highest + 8))) -
           __builtin_ctz(occupied(load(lowest), load(lowest + 8)));
  }

 private:
  // Row i: 1 in lane i, 0 elsewhere.
  alignas(16) static constexpr std::uint16_t oneHot[16][16] = {
      {1}, {0, 1}, {0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};

  static __m128i load(const std::uint16_t* counts) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(counts));
  }
  static void store(std::uint16_t* counts, __m128i x) { _mm_store_si128(reinterpret_cast<__m128i*>(counts), x); }
  // Running totals of eight counts.
  static __m128i runningTotals(__m128i x) {
    x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
    return _mm_add_epi16(x, _mm_slli_si128(x, 8));
  }
  // Of 16 counts, the number n of leading ones whose running total from
  // `base` stays at or below `wanted`; `total` becomes the total before the
  // (n + 1)-th.
  static int leadingAtMost(__m128i first, __m128i second, int base, int wanted, int& total) {
    const __m128i low = _mm_add_epi16(runningTotals(first), _mm_set1_epi16(static_cast<short>(base)));
    const __m128i lastOfLow = _mm_shufflehi_epi16(low, 0xFF);
    const __m128i high = _mm_add_epi16(runningTotals(second), _mm_unpackhi_epi64(lastOfLow, lastOfLow));
    alignas(16) std::uint16_t totals[24];
    totals[7] = static_cast<std::uint16_t>(base);
    store(totals + 8, low);
    store(totals + 16, high);
    // Unsigned totals at or below `wanted` saturate to zero when it is subtracted.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(wanted)), zero = _mm_setzero_si128();
    const __m128i atMostLow = _mm_cmpeq_epi16(_mm_subs_epu16(low, limit), zero);
    const __m128i atMostHigh = _mm_cmpeq_epi16(_mm_subs_epu16(high, limit), zero);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(atMostLow, atMostHigh)));
    const int n = __builtin_ctz(~mask);  // the totals only grow: the lanes at or below form a prefix
    total = totals[7 + n];
    return n;
  }
  // Bit i set where count i of 16 is not zero.
  static unsigned occupied(__m128i first, __m128i second) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i empty = _mm_packs_epi16(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero));
    return ~static_cast<unsigned>(_mm_movemask_epi8(empty)) & 0xFFFFu;
  }

  alignas(16) std::uint16_t fine_[256];
  __m128i blocksLow_, blocksHigh_;
};

}  // namespace tessary
