#include "effects/strokes/diagonal_rank.h"

#include <cstring>

namespace tessary {
namespace {

constexpr int maxBandValues = maxBandLength * maxBandWidth;

// Every channel of every pixel is one byte lane with the same band geometry,
// so a row is selected a block of bytes at a time. The answer, the smallest v
// with at least r band values at or below it, is found bit by bit from the
// top: bit b is 0 exactly when r values lie at or below the bits found so far
// with b clear and every lower bit set. The cost does not depend on r or on
// the picture, and nothing is kept from one pixel to the next.

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

// Bytes offset ... offset + 2 sizeof(V) - 1 of out, from the bytes at the
// same offsets of each of the `count` value rows: two blocks side by side.
// (Vectors never pass through a call here: the wide form is inlined into a
// function compiled for the wider registers.)
template <class V>
__attribute__((always_inline)) inline void selectBlocks(const std::uint8_t* const* values, int count, int offset,
                                                        int r, std::uint8_t* out) {
  constexpr int size = sizeof(V);
  const auto rank = static_cast<std::uint8_t>(r);
  V found0 = {}, found1 = {};
  for (int b = 7; b >= 0; --b) {
    const auto low = static_cast<std::uint8_t>((1 << b) - 1), bit = static_cast<std::uint8_t>(1 << b);
    const V limit0 = found0 | low, limit1 = found1 | low;
    V counted0 = {}, counted1 = {};  // each comparison adds -1 where true
    for (int k = 0; k < count; ++k) {
      V value0, value1;
      std::memcpy(&value0, values[k] + offset, size);
      std::memcpy(&value1, values[k] + offset + size, size);
      counted0 += reinterpret_cast<V>(value0 <= limit0);
      counted1 += reinterpret_cast<V>(value1 <= limit1);
    }
    found0 |= reinterpret_cast<V>(static_cast<V>(-counted0) < rank) & bit;
    found1 |= reinterpret_cast<V>(static_cast<V>(-counted1) < rank) & bit;
  }
  std::memcpy(out + offset, &found0, size);
  std::memcpy(out + offset + size, &found1, size);
}

void selectBlocks16(const std::uint8_t* const* values, int count, int offset, int r, std::uint8_t* out) {
  selectBlocks<Bytes16>(values, count, offset, r, out);
}

#if defined(__x86_64__) || defined(__i386__)
#define TESSARY_WIDE_TARGET __attribute__((target("avx2")))
#else
#define TESSARY_WIDE_TARGET  // WebAssembly: 16-byte blocks only
#endif

TESSARY_WIDE_TARGET void selectBlocks32(const std::uint8_t* const* values, int count, int offset, int r,
                                                    std::uint8_t* out) {
  selectBlocks<Bytes32>(values, count, offset, r, out);
}

// Asked once per process; the processor model is read first, since this
// runs among the library's own constructors.
bool hasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool wideBlocks = hasAvx2();

// The same for the single byte at `offset`.
void selectByte(const std::uint8_t* const* values, int count, int offset, int r, std::uint8_t* out) {
  int found = 0;
  for (int b = 7; b >= 0; --b) {
    const int limit = found | ((1 << b) - 1);
    int counted = 0;
    for (int k = 0; k < count; ++k) counted += values[k][offset] <= limit;
    if (counted < r) found |= 1 << b;
  }
  out[offset] = static_cast<std::uint8_t>(found);
}

// P interleaved channels: byte lane x P + c of band value (i, j) lies at
// ring row i, padded pixel starts[i] + j + x, channel c.
template <int P>
int rankBand(int L, int n, int direction, int r, int W, const Rect16& rect, std::int32_t readyRow, std::uint8_t* out,
             const std::uint8_t* const* ring) {
  int starts[maxBandLength];
  bandStarts(L, direction, rect, readyRow, starts);
  const std::uint8_t* values[maxBandValues];
  int count = 0;
  for (int i = 0; i < L; ++i) {
    for (int j = 0; j < n; ++j) values[count++] = ring[i] + P * (starts[i] + j);
  }
  const int bytes = P * W;
  int offset = 0;
  if (wideBlocks) {
    for (; offset + 64 <= bytes; offset += 64) selectBlocks32(values, count, offset, r, out);
  }
  for (; offset + 32 <= bytes; offset += 32) selectBlocks16(values, count, offset, r, out);
  for (; offset < bytes; ++offset) selectByte(values, count, offset, r, out);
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

namespace test {
void limitRankToSse2(bool limit) { wideBlocks = !limit && hasAvx2(); }
}  // namespace test

}  // namespace tessary
