#include "imageops/window_filters.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

namespace tessary {
namespace {

// Column sums are formed a chunk of padded bytes at a time, on the stack.
constexpr int chunkBytes = 6144;

// Exact truncating division by n of window sums: with sum <= 255 n and
// n <= 50 x 1024, the 40-bit reciprocal errs by less than 1 / n.
class Divider {
 public:
  explicit Divider(std::uint32_t n) : magic_((std::uint64_t{1} << 40) / n + 1) {}
  std::uint8_t operator()(std::uint32_t sum) const { return static_cast<std::uint8_t>((sum * magic_) >> 40); }

 private:
  std::uint64_t magic_;
};

// columns[c] = sum over the R rows of byte offset + c, for `count` bytes
// (at most 50 x 255 each, so 16 bits suffice).
void sumColumnsPlain(int R, const std::uint8_t* const* rows, int offset, int count, std::uint16_t* columns) {
  for (int c = 0; c < count; ++c) {
    int sum = 0;
    for (int r = 0; r < R; ++r) sum += rows[r][offset + c];
    columns[c] = static_cast<std::uint16_t>(sum);
  }
}

// The plain forms of the mode scans: the first of the highest counts.
template <class Count>
int firstHighest(const Count* counts) {
  int best = 0;
  for (int v = 1; v < 256; ++v) {
    if (counts[v] > counts[best]) best = v;
  }
  return best;
}

#ifdef __SSE2__
// The same, thirty-two columns at a time summed in registers down all the
// rows.
void sumColumnsSse2(int R, const std::uint8_t* const* rows, int offset, int count, std::uint16_t* columns) {
  const __m128i zero = _mm_setzero_si128();
  int c = 0;
  for (; c + 32 <= count; c += 32) {
    __m128i sums[4] = {zero, zero, zero, zero};
    for (int r = 0; r < R; ++r) {
      const __m128i* bytes = reinterpret_cast<const __m128i*>(rows[r] + offset + c);
      const __m128i left = _mm_loadu_si128(bytes), right = _mm_loadu_si128(bytes + 1);
      sums[0] = _mm_add_epi16(sums[0], _mm_unpacklo_epi8(left, zero));
      sums[1] = _mm_add_epi16(sums[1], _mm_unpackhi_epi8(left, zero));
      sums[2] = _mm_add_epi16(sums[2], _mm_unpacklo_epi8(right, zero));
      sums[3] = _mm_add_epi16(sums[3], _mm_unpackhi_epi8(right, zero));
    }
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + c + 8 * i), sums[i]);
  }
  sumColumnsPlain(R, rows, offset + c, count - c, columns + c);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The same, sixty-four columns at a time, on processors with AVX2.
__attribute__((target("avx2"))) void sumColumnsAvx2(int R, const std::uint8_t* const* rows, int offset, int count,
                                                     std::uint16_t* columns) {
  int c = 0;
  for (; c + 64 <= count; c += 64) {
    __m256i sums[4] = {};
    for (int r = 0; r < R; ++r) {
      const __m128i* bytes = reinterpret_cast<const __m128i*>(rows[r] + offset + c);
      for (int i = 0; i < 4; ++i) sums[i] = _mm256_add_epi16(sums[i], _mm256_cvtepu8_epi16(_mm_loadu_si128(bytes + i)));
    }
    for (int i = 0; i < 4; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + c + 16 * i), sums[i]);
  }
  // Clean upper halves: SSE code run after a wide register was left dirty
  // runs at half speed on some processors.
  _mm256_zeroupper();
  sumColumnsSse2(R, rows, offset + c, count - c, columns + c);
}

// Asked once per process; the processor model is read first, since this
// runs among the library's own constructors.
test::Instructions available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? test::Instructions::avx2 : test::Instructions::sse2;
}
#elif defined(__SSE2__)
// WebAssembly has no wider registers than SSE2's: the SSE2 forms stand in.
test::Instructions available() { return test::Instructions::sse2; }
#else
test::Instructions available() { return test::Instructions::plain; }
#endif

test::Instructions used = available();

void sumColumnsFastest(int R, const std::uint8_t* const* rows, int offset, int count, std::uint16_t* columns) {
  switch (used) {
#if defined(__x86_64__) || defined(__i386__)
    case test::Instructions::avx2:
      sumColumnsAvx2(R, rows, offset, count, columns);
      return;
#endif
#ifdef __SSE2__
    case test::Instructions::sse2:
      sumColumnsSse2(R, rows, offset, count, columns);
      return;
#endif
    default:
      sumColumnsPlain(R, rows, offset, count, columns);
  }
}

// Histogram counts kept as count - 32768 in signed 16 bits, so that SSE2's
// signed maximum orders counts up to 65535.
constexpr std::int16_t emptyCount = -32768;

// Windows of at most 255 pixels count in single bytes: the histogram is 256
// bytes, scanned in sixteen SSE2 blocks or eight AVX2 blocks.
constexpr int maxByteCountWindow = 255;

#ifdef __SSE2__
// The value with the highest count, the lowest value on a tie.
int modeOfSse2(const std::int16_t* counts) {
  const __m128i* blocks = reinterpret_cast<const __m128i*>(counts);
  __m128i best = _mm_load_si128(blocks);
  for (int i = 1; i < 32; ++i) best = _mm_max_epi16(best, _mm_load_si128(blocks + i));
  best = _mm_max_epi16(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
  best = _mm_max_epi16(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_max_epi16(best, _mm_shufflelo_epi16(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_shuffle_epi32(best, 0);  // every lane holds the maximum (lanes 0 and 1 agree)
  for (int i = 0;; ++i) {
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(blocks + i), best));
    if (hits != 0) return 8 * i + __builtin_ctz(static_cast<unsigned>(hits)) / 2;
  }
}

// The lowest of the 64-bit words' set bits, as a histogram index.
int firstHit(const std::uint64_t* words) {
  const int w = words[0] != 0 ? 0 : words[1] != 0 ? 1 : words[2] != 0 ? 2 : 3;
  return 64 * w + __builtin_ctzll(words[w]);
}

// The value with the highest byte count, the lowest value on a tie.
int modeOfByteCountsSse2(const std::uint8_t* counts) {
  const __m128i* blocks = reinterpret_cast<const __m128i*>(counts);
  __m128i best = _mm_load_si128(blocks);
  for (int i = 1; i < 16; ++i) best = _mm_max_epu8(best, _mm_load_si128(blocks + i));
  best = _mm_max_epu8(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
  best = _mm_max_epu8(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_max_epu8(best, _mm_shufflelo_epi16(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_max_epu8(best, _mm_srli_epi16(best, 8));
  best = _mm_set1_epi8(static_cast<char>(_mm_cvtsi128_si32(best)));
  std::uint64_t words[4];
  for (int w = 0; w < 4; ++w) {
    words[w] = 0;
    for (int i = 0; i < 4; ++i) {
      const auto hits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(blocks + 4 * w + i), best)));
      words[w] |= std::uint64_t{hits} << (16 * i);
    }
  }
  return firstHit(words);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The same with AVX2.
__attribute__((target("avx2"))) int modeOfByteCountsAvx2(const std::uint8_t* counts) {
  const __m256i* blocks = reinterpret_cast<const __m256i*>(counts);
  __m256i wide = _mm256_load_si256(blocks);
  for (int i = 1; i < 8; ++i) wide = _mm256_max_epu8(wide, _mm256_load_si256(blocks + i));
  __m128i best = _mm_max_epu8(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
  best = _mm_max_epu8(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
  best = _mm_max_epu8(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_max_epu8(best, _mm_shufflelo_epi16(best, _MM_SHUFFLE(2, 3, 0, 1)));
  best = _mm_max_epu8(best, _mm_srli_epi16(best, 8));
  const __m256i all = _mm256_set1_epi8(static_cast<char>(_mm_cvtsi128_si32(best)));
  std::uint64_t words[4];
  for (int w = 0; w < 4; ++w) {
    const auto low =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_load_si256(blocks + 2 * w), all)));
    const auto high =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_load_si256(blocks + 2 * w + 1), all)));
    words[w] = std::uint64_t{low} | std::uint64_t{high} << 32;
  }
  return firstHit(words);
}
#endif

// The mode filter, sliding a histogram of `Count`s that start at `empty`.
template <class Count, int (*ModeOf)(const Count*)>
void slideMode(Count empty, int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  alignas(32) Count counts[256];
  std::fill_n(counts, 256, empty);
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < K; ++j) ++counts[rows[r][j]];
  }
  out[0] = static_cast<std::uint8_t>(ModeOf(counts));
  for (int x = 1; x < W; ++x) {
    for (int r = 0; r < R; ++r) {
      --counts[rows[r][x - 1]];
      ++counts[rows[r][x + K - 1]];
    }
    out[x] = static_cast<std::uint8_t>(ModeOf(counts));
  }
}

}  // namespace

int boxMean(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  const Divider divide(static_cast<std::uint32_t>(R * K));
  std::uint16_t columns[chunkBytes];
  const int step = chunkBytes - (K - 1);
  for (int x0 = 0; x0 < W; x0 += step) {
    const int n = std::min(step, W - x0);
    sumColumnsFastest(R, rows, x0, n + K - 1, columns);
    std::uint32_t sum = 0;
    for (int j = 0; j < K; ++j) sum += columns[j];
    out[x0] = divide(sum);
    for (int i = 1; i < n; ++i) {
      sum += columns[i + K - 1] - columns[i - 1];
      out[x0 + i] = divide(sum);
    }
  }
  return 1;
}

int boxMeanRgb(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  const Divider divide(static_cast<std::uint32_t>(R * K));
  std::uint16_t columns[chunkBytes];
  const int step = chunkBytes / 3 - (K - 1);
  for (int x0 = 0; x0 < W; x0 += step) {
    const int n = std::min(step, W - x0);
    sumColumnsFastest(R, rows, 3 * x0, 3 * (n + K - 1), columns);
    std::uint32_t r = 0, g = 0, b = 0;
    for (int j = 0; j < 3 * K; j += 3) {
      r += columns[j];
      g += columns[j + 1];
      b += columns[j + 2];
    }
    std::uint8_t* to = out + 3 * x0;
    to[0] = divide(r);
    to[1] = divide(g);
    to[2] = divide(b);
    for (int i = 1; i < n; ++i) {
      const std::uint16_t* leaving = columns + 3 * (i - 1);
      const std::uint16_t* entering = columns + 3 * (i + K - 1);
      r += entering[0] - leaving[0];
      g += entering[1] - leaving[1];
      b += entering[2] - leaving[2];
      to += 3;
      to[0] = divide(r);
      to[1] = divide(g);
      to[2] = divide(b);
    }
  }
  return 1;
}

int modeFilter(int R, int K, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  if (R * K <= maxByteCountWindow) {
    switch (used) {
#if defined(__x86_64__) || defined(__i386__)
      case test::Instructions::avx2:
        slideMode<std::uint8_t, modeOfByteCountsAvx2>(0, R, K, W, out, rows);
        return 1;
#endif
#ifdef __SSE2__
      case test::Instructions::sse2:
        slideMode<std::uint8_t, modeOfByteCountsSse2>(0, R, K, W, out, rows);
        return 1;
#endif
      default:
        slideMode<std::uint8_t, firstHighest<std::uint8_t>>(0, R, K, W, out, rows);
        return 1;
    }
  }
#ifdef __SSE2__
  if (used != test::Instructions::plain) {
    slideMode<std::int16_t, modeOfSse2>(emptyCount, R, K, W, out, rows);
    return 1;
  }
#endif
  slideMode<std::int16_t, firstHighest<std::int16_t>>(emptyCount, R, K, W, out, rows);
  return 1;
}

int rankFilter(int R, int K, int k, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  std::int32_t counts[256] = {};
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < K; ++j) ++counts[rows[r][j]];
  }
  // v is the smallest value with more than k - 1 window bytes at or below it;
  // below counts the window bytes smaller than v.
  const int wanted = k - 1;
  int v = 0, below = 0;
  while (below + counts[v] <= wanted) below += counts[v++];
  out[0] = static_cast<std::uint8_t>(v);
  for (int x = 1; x < W; ++x) {
    for (int r = 0; r < R; ++r) {
      const int leaving = rows[r][x - 1], entering = rows[r][x + K - 1];
      --counts[leaving];
      ++counts[entering];
      below += (entering < v) - (leaving < v);
    }
    if (below > wanted) {
      while (below > wanted) below -= counts[--v];
    } else {
      while (below + counts[v] <= wanted) below += counts[v++];
    }
    out[x] = static_cast<std::uint8_t>(v);
  }
  return 1;
}

int tableSharpen(int W, int P, const Rect16& rect, std::int32_t counter, const std::uint16_t* table, std::uint8_t* out,
                 const std::uint8_t* const* rows) {
  const int centre = ((counter - rect.top - 1) % 3 + 3) % 3;
  const std::uint8_t* c = rows[centre];
  const std::uint8_t* u = rows[(centre + 1) % 3] + P;
  const std::uint8_t* d = rows[(centre + 2) % 3] + P;
  for (int i = 0; i < W * P; ++i) {
    const int here = c[P + i];
    const int v = static_cast<std::int16_t>(here + table[4 * here] - table[c[i] + c[2 * P + i] + u[i] + d[i]]);
    out[i] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return 1;
}

namespace test {
void limitInstructions(Instructions most) { used = std::min(most, available()); }
}  // namespace test

}  // namespace tessary
