// The histogram of a sliding window of byte values, kept at two levels (256
// single values and 16 blocks of 16, the blocks held in a vector) so that a
// rank, the lowest or the highest value is found with a few vector steps
// instead of a walk along the bins. Two sizes: byte counts for windows of up
// to 255 values, 16-bit counts for up to 65535. Targets without SSE2 keep
// the blocks in plain arrays, with the same results. Internal to the window
// filters.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>

namespace tessary {

namespace histogram {

// Sixteen counts of one level in a plain array, for targets without SSE2.
template <class CountType>
struct PlainLanes {
  using Count = CountType;
  Count c[16];

  static PlainLanes at(const Count* counts) {
    PlainLanes lanes;
    std::memcpy(lanes.c, counts, sizeof lanes.c);
    return lanes;
  }
  static PlainLanes zero() { return {}; }
  void add(int i) { ++c[i]; }
  void subtract(int i) { --c[i]; }
  // Bit i set where count i is not zero.
  unsigned occupied() const {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i) bits |= unsigned{c[i] != 0} << i;
    return bits;
  }
  // Bit i set where base + counts 0 ... i stays at or below `wanted`, the
  // running totals wrapping in the count's width as the vector lanes do.
  unsigned runningAtMost(int base, int wanted, Count* totals) const {
    const auto limit = static_cast<Count>(wanted);
    auto total = static_cast<Count>(base);
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i) {
      total = static_cast<Count>(total + c[i]);
      totals[i] = total;
      bits |= unsigned{total <= limit} << i;
    }
    return bits;
  }
};

#ifdef __SSE2__
// Row i: 1 in lane i of 16, 0 elsewhere.
template <class Count>
struct OneHot {
  alignas(16) static constexpr Count rows[16][16] = {
      {1}, {0, 1}, {0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
};

inline __m128i load(const void* at) { return _mm_load_si128(static_cast<const __m128i*>(at)); }

// Sixteen counts of one level, one vector of bytes or two of 16-bit lanes.
struct ByteLanes {
  using Count = std::uint8_t;
  __m128i v;

  static ByteLanes at(const Count* counts) { return {load(counts)}; }
  static ByteLanes zero() { return {_mm_setzero_si128()}; }
  void add(int i) { v = _mm_add_epi8(v, load(OneHot<Count>::rows[i])); }
  void subtract(int i) { v = _mm_sub_epi8(v, load(OneHot<Count>::rows[i])); }
  // Bit i set where count i is not zero.
  unsigned occupied() const {
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & 0xFFFFu;
  }
  // Bit i set where base + counts 0 ... i stays at or below `wanted`.
  unsigned runningAtMost(int base, int wanted, Count* totals) const {
    __m128i x = _mm_add_epi8(v, _mm_slli_si128(v, 1));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(base)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(totals), x);
    // Unsigned totals at or below `wanted` saturate to zero when it is subtracted.
    const __m128i over = _mm_subs_epu8(x, _mm_set1_epi8(static_cast<char>(wanted)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())));
  }
};

struct WordLanes {
  using Count = std::uint16_t;
  __m128i low, high;

  static WordLanes at(const Count* counts) { return {load(counts), load(counts + 8)}; }
  static WordLanes zero() { return {_mm_setzero_si128(), _mm_setzero_si128()}; }
  void add(int i) {
    low = _mm_add_epi16(low, load(OneHot<Count>::rows[i]));
    high = _mm_add_epi16(high, load(OneHot<Count>::rows[i] + 8));
  }
  void subtract(int i) {
    low = _mm_sub_epi16(low, load(OneHot<Count>::rows[i]));
    high = _mm_sub_epi16(high, load(OneHot<Count>::rows[i] + 8));
  }
  unsigned occupied() const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i empty = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
    return ~static_cast<unsigned>(_mm_movemask_epi8(empty)) & 0xFFFFu;
  }
  unsigned runningAtMost(int base, int wanted, Count* totals) const {
    const __m128i first = _mm_add_epi16(running(low), _mm_set1_epi16(static_cast<short>(base)));
    const __m128i lastOfFirst = _mm_shufflehi_epi16(first, 0xFF);
    const __m128i second = _mm_add_epi16(running(high), _mm_unpackhi_epi64(lastOfFirst, lastOfFirst));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(totals), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + 8), second);
    const __m128i limit = _mm_set1_epi16(static_cast<short>(wanted)), zero = _mm_setzero_si128();
    const __m128i atMostFirst = _mm_cmpeq_epi16(_mm_subs_epu16(first, limit), zero);
    const __m128i atMostSecond = _mm_cmpeq_epi16(_mm_subs_epu16(second, limit), zero);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(atMostFirst, atMostSecond)));
  }

 private:
  static __m128i running(__m128i x) {
    x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
    return _mm_add_epi16(x, _mm_slli_si128(x, 8));
  }
};

using FastByteLanes = ByteLanes;
using FastWordLanes = WordLanes;
#else
using FastByteLanes = PlainLanes<std::uint8_t>;
using FastWordLanes = PlainLanes<std::uint16_t>;
#endif

}  // namespace histogram

template <class Lanes>
class SlidingHistogram {
 public:
  using Count = typename Lanes::Count;
  // The most values a window may hold.
  static constexpr int capacity = Count(~Count{0});

  void clear() {
    std::memset(fine_, 0, sizeof fine_);
    blocks_ = Lanes::zero();
  }
  void add(int v) {
    ++fine_[v];
    blocks_.add(v >> 4);
  }
  void remove(int v) {
    --fine_[v];
    blocks_.subtract(v >> 4);
  }
  // The smallest value with more than `wanted` window values at or below
  // it: the k-th smallest for wanted = k - 1.
  int rank(int wanted) const {
    int below = 0;
    const int block = leadingAtMost(blocks_, 0, wanted, below);
    return 16 * block + leadingAtMost(Lanes::at(fine_ + 16 * block), below, wanted, below);
  }
  // The largest less the smallest value of a non-empty window.
  int spread() const {
    const unsigned used = blocks_.occupied();
    const int low = __builtin_ctz(used), high = 31 - __builtin_clz(used);
    return 16 * (high - low) + 31 - __builtin_clz(Lanes::at(fine_ + 16 * high).occupied()) -
           __builtin_ctz(Lanes::at(fine_ + 16 * low).occupied());
  }

 private:
  // Of 16 counts, the number n of leading ones whose running total from
  // `base` stays at or below `wanted`; `total` becomes the total before the
  // (n + 1)-th.
  static int leadingAtMost(const Lanes& counts, int base, int wanted, int& total) {
    Count totals[17];
    totals[0] = static_cast<Count>(base);
    const unsigned atMost = counts.runningAtMost(base, wanted, totals + 1);
    const int n = __builtin_ctz(~atMost);  // the totals only grow: the lanes at or below form a prefix
    total = totals[n];
    return n;
  }

  alignas(16) Count fine_[256];
  Lanes blocks_;
};

// Windows of up to 255 values, and of up to 65535.
using SmallWindowHistogram = SlidingHistogram<histogram::FastByteLanes>;
using LargeWindowHistogram = SlidingHistogram<histogram::FastWordLanes>;

}  // namespace tessary
