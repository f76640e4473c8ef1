// rankPositions: the k-th smallest of each coordinate over a window of
// position rows, by a sliding histogram (the plain form) or, where the
// processor has AVX2 or AVX-512BW, sixteen or thirty-two output pixels at
// once, each pixel's answer built a bit at a time from counts of smaller
// values. With SSE2's eight lanes that form is no faster than the
// histogram, nor is it on windows wider than tall, where the histogram
// updates only a few rows per pixel.
#include <algorithm>
#include <cstring>

#include "effects/fennow/positions.h"
#include "effects/strokes/diagonal_rank.h"

namespace tessary {
namespace {

// The running k-th smallest value of one coordinate over a sliding window.
struct RunningRank {
  std::uint32_t* counts;
  int value = 0;            // the current k-th smallest value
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

void rankPositionsPlain(int count, const Position* const* rows, int span, int k, int W, PositionHistograms histograms,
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

#if defined(__x86_64__) || defined(__i386__)
// Coordinates lie below M <= 32767, so signed 16-bit lanes order them.
using Short16 = std::int16_t __attribute__((vector_size(32)));
using Short32 = std::int16_t __attribute__((vector_size(64)));

// Output columns taken a chunk at a time, their window split into planes on
// the stack.
constexpr int chunkColumns = 64;
// The widest window row the vector form takes (fennow's reach 23); wider
// ones go to the histogram.
constexpr int maxVectorSpan = 32;

// The x and the y plane of `count` rows, columns first ... first + columns - 1.
struct Planes {
  std::int16_t x[maxBandLength][chunkColumns + maxVectorSpan];
  std::int16_t y[maxBandLength][chunkColumns + maxVectorSpan];

  void split(int count, const Position* const* rows, int first, int columns) {
    for (int i = 0; i < count; ++i) {
      const Position* row = rows[i] + first;
      for (int c = 0; c < columns; ++c) {
        x[i][c] = static_cast<std::int16_t>(row[c].x);
        y[i][c] = static_cast<std::int16_t>(row[c].y);
      }
    }
  }
};

// Vectors pass by reference: helpers compiled for SSE2 alone may not take
// or return a vector wider than 16 bytes by value.
template <class V>
[[gnu::always_inline]] inline void loadLanes(V& v, const std::int16_t* p) {
  std::memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void takeLesser(V& a, const V& b) {
  a = b < a ? b : a;
}

template <class V>
[[gnu::always_inline]] inline void takeGreater(V& a, const V& b) {
  a = b > a ? b : a;
}

// The k-th smallest x and y of the count x span window values at each of
// the lanes starting at column c of the planes. Each lane's answer lies in
// lo ... hi, the least and greatest of its values; taken above lo it is the
// largest offset o with fewer than k values below lo + o, built from the top
// bit down. A trial offset past hi - lo + 1 counts every value, as that one
// does, so it is held there to keep lo + o within 16 bits. Both coordinates
// go through each loop together, so the processor has two chains of sums
// to overlap.
template <class V>
[[gnu::always_inline]] inline void rankLanes(const Planes& planes, int count, int span, int k, int c,
                                             std::int16_t* rankedX, std::int16_t* rankedY) {
  constexpr int lanes = sizeof(V) / sizeof(std::int16_t);
  V vx, vy, loX, hiX, loY, hiY;
  loadLanes(loX, planes.x[0] + c);
  loadLanes(loY, planes.y[0] + c);
  hiX = loX;
  hiY = loY;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < span; ++j) {
      loadLanes(vx, planes.x[i] + c + j);
      loadLanes(vy, planes.y[i] + c + j);
      takeLesser(loX, vx);
      takeGreater(hiX, vx);
      takeLesser(loY, vy);
      takeGreater(hiY, vy);
    }
  }
  const V beyondX = hiX - loX + std::int16_t{1}, beyondY = hiY - loY + std::int16_t{1};
  V beyond = beyondX;
  takeGreater(beyond, beyondY);
  std::int16_t spread[lanes];
  std::memcpy(spread, &beyond, sizeof beyond);
  const int widest = *std::max_element(spread, spread + lanes) - 1;
  int top = 1;
  while (top * 2 <= widest) top *= 2;
  V offsetX = V{} + std::int16_t{0}, offsetY = offsetX;
  const V fewEnough = V{} + static_cast<std::int16_t>(-k);
  for (int bit = widest == 0 ? 0 : top; bit != 0; bit >>= 1) {
    V trialX = offsetX | static_cast<std::int16_t>(bit), trialY = offsetY | static_cast<std::int16_t>(bit);
    takeLesser(trialX, beyondX);
    takeLesser(trialY, beyondY);
    trialX += loX;
    trialY += loY;
    V minusBelowX = V{} + std::int16_t{0}, minusBelowY = minusBelowX;  // each value below the trial adds -1
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < span; ++j) {
        loadLanes(vx, planes.x[i] + c + j);
        loadLanes(vy, planes.y[i] + c + j);
        minusBelowX += vx < trialX;
        minusBelowY += vy < trialY;
      }
    }
    offsetX |= (minusBelowX > fewEnough) & static_cast<std::int16_t>(bit);
    offsetY |= (minusBelowY > fewEnough) & static_cast<std::int16_t>(bit);
  }
  const V answerX = loX + offsetX, answerY = loY + offsetY;
  std::memcpy(rankedX, &answerX, sizeof answerX);
  std::memcpy(rankedY, &answerY, sizeof answerY);
}

// The vector form over a row of at least `lanes` pixels: a chunk of
// columns split into planes, then `lanes` output pixels per step, the last
// step of a chunk moved back to end at the chunk's end (pixels do not
// depend on one another), a last chunk narrower than that moved back too.
template <class V>
[[gnu::always_inline]] inline void rankPositionsLanes(int count, const Position* const* rows, int span, int k, int W,
                                                      Position* out) {
  constexpr int lanes = sizeof(V) / sizeof(std::int16_t);
  Planes planes;
  std::int16_t rankedX[lanes], rankedY[lanes];
  for (int first = 0; first < W; first += chunkColumns) {
    const int start = std::min(first, W - lanes), columns = std::min(chunkColumns, W - start);
    planes.split(count, rows, start, columns + span - 1);
    for (int step = 0; step < columns; step += lanes) {
      const int c = std::min(step, columns - lanes);
      rankLanes<V>(planes, count, span, k, c, rankedX, rankedY);
      for (int l = 0; l < lanes; ++l) {
        out[start + c + l] = {static_cast<std::uint16_t>(rankedX[l]), static_cast<std::uint16_t>(rankedY[l])};
      }
    }
  }
}

__attribute__((target("avx2"), flatten)) void rankPositions16(int count, const Position* const* rows, int span, int k,
                                                                int W, Position* out) {
  rankPositionsLanes<Short16>(count, rows, span, k, W, out);
}

__attribute__((target("avx512bw"), flatten)) void rankPositions32(int count, const Position* const* rows, int span,
                                                                    int k, int W, Position* out) {
  rankPositionsLanes<Short32>(count, rows, span, k, W, out);
}

// Asked once per process; the processor model is read first, since this
// runs among the library's own constructors.
test::RankForm available() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) return test::RankForm::lanes32;
  return __builtin_cpu_supports("avx2") ? test::RankForm::lanes16 : test::RankForm::histogram;
}
#else
test::RankForm available() { return test::RankForm::histogram; }
#endif

test::RankForm used = available();

}  // namespace

void rankPositions(int count, const Position* const* rows, int span, int k, int W, PositionHistograms histograms,
                   Position* out) {
#if defined(__x86_64__) || defined(__i386__)
  const bool tall = span <= count && span <= maxVectorSpan && count <= maxBandLength;
  if (tall && used == test::RankForm::lanes32 && W >= 32) {
    rankPositions32(count, rows, span, k, W, out);
    return;
  }
  if (tall && used != test::RankForm::histogram && W >= 16) {
    rankPositions16(count, rows, span, k, W, out);
    return;
  }
#endif
  rankPositionsPlain(count, rows, span, k, W, histograms, out);
}

namespace test {
RankForm limitRankForm(RankForm most) {
  used = std::min(most, available());
  return used;
}
}  // namespace test

}  // namespace tessary
