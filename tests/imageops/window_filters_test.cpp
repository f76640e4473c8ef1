// Window filters: hand-worked windows, and the sliding implementations
// against plain per-pixel references over random rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/row_window.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

using Bytes = std::vector<std::uint8_t>;

// R padded rows of (W + 2 (K / 2)) pixels of random bytes below `limit`.
struct Window {
  std::vector<Bytes> storage;
  std::vector<const std::uint8_t*> rows;

  Window(int R, int K, int W, int bytesPerPixel, int limit, std::mt19937& random) {
    std::uniform_int_distribution<int> value(0, limit - 1);
    for (int r = 0; r < R; ++r) {
      Bytes row(static_cast<std::size_t>(W + 2 * (K / 2)) * bytesPerPixel);
      for (auto& byte : row) byte = static_cast<std::uint8_t>(value(random));
      storage.push_back(row);
    }
    for (const Bytes& row : storage) rows.push_back(row.data());
  }
  explicit Window(std::vector<Bytes> rowsGiven) : storage(std::move(rowsGiven)) {
    for (const Bytes& row : storage) rows.push_back(row.data());
  }

  // The R x K window of output pixel x, channel c of p bytes per pixel.
  std::vector<int> values(int K, int x, int p = 1, int c = 0) const {
    std::vector<int> v;
    for (const Bytes& row : storage) {
      for (int j = 0; j < K; ++j) v.push_back(row[(x + j) * p + c]);
    }
    return v;
  }
};

int referenceMean(const std::vector<int>& v) {
  int sum = 0;
  for (int value : v) sum += value;
  return sum / static_cast<int>(v.size());
}

int referenceMode(const std::vector<int>& v) {
  int best = 0, bestCount = 0;
  for (int value = 0; value < 256; ++value) {
    const int count = static_cast<int>(std::count(v.begin(), v.end(), value));
    if (count > bestCount) best = value, bestCount = count;
  }
  return best;
}

int referenceRank(std::vector<int> v, int k) {
  std::sort(v.begin(), v.end());
  return v[k - 1];
}

struct Shape {
  int R, K, W;
};
// Odd and even windows; widths crossing the filters' internal chunks.
const std::vector<Shape> shapes{{1, 1, 9},  {3, 3, 40},  {2, 2, 33},   {5, 4, 61}, {11, 11, 300},
                                {4, 7, 50}, {25, 25, 90}, {50, 9, 40}, {3, 3, 6200}, {7, 49, 2100}};

TEST(BoxMean, OneByOneCopiesTheRow) {
  const Window window({{9, 0, 255, 17}});
  Bytes out(4);
  EXPECT_EQ(boxMean(1, 1, 4, out.data(), window.rows.data()), 1);
  EXPECT_EQ(out, (Bytes{9, 0, 255, 17}));
}

TEST(BoxMean, TruncatesTheMean) {
  const Window window({{0, 1, 0}, {1, 0, 1}, {0, 1, 0}});  // sum 4 over 9
  Bytes out(1);
  boxMean(3, 3, 1, out.data(), window.rows.data());
  EXPECT_EQ(out[0], 0);
}

// The filters' paths: AVX2 where the processor has it, SSE2, and the plain
// C++ of targets without SSE2; each is checked on its own.
class InstructionPaths : public ::testing::TestWithParam<test::Instructions> {
 protected:
  void SetUp() override { test::limitInstructions(GetParam()); }
  void TearDown() override { test::limitInstructions(test::Instructions::avx2); }
};

std::string pathName(const ::testing::TestParamInfo<test::Instructions>& info) {
  switch (info.param) {
    case test::Instructions::plain:
      return "Plain";
    case test::Instructions::sse2:
      return "Sse2";
    default:
      return "Fastest";
  }
}

const auto everyPath =
    ::testing::Values(test::Instructions::avx2, test::Instructions::sse2, test::Instructions::plain);

// The box means sum columns through each path.
using BoxMeans = InstructionPaths;

TEST_P(BoxMeans, GreyMatchesThePlainMean) {
  std::mt19937 random(11);
  for (const Shape& s : shapes) {
    for (int limit : {256, 3}) {
      const Window window(s.R, s.K, s.W, 1, limit, random);
      Bytes out(s.W);
      boxMean(s.R, s.K, s.W, out.data(), window.rows.data());
      for (int x = 0; x < s.W; ++x) {
        ASSERT_EQ(out[x], referenceMean(window.values(s.K, x))) << s.R << "x" << s.K << " at " << x;
      }
    }
  }
}

TEST_P(BoxMeans, RgbMatchesThePlainMeanPerChannel) {
  std::mt19937 random(12);
  for (const Shape& s : shapes) {
    const Window window(s.R, s.K, s.W, 3, 256, random);
    Bytes out(3 * s.W);
    boxMeanRgb(s.R, s.K, s.W, out.data(), window.rows.data());
    for (int x = 0; x < s.W; ++x) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(out[3 * x + c], referenceMean(window.values(s.K, x, 3, c))) << s.R << "x" << s.K << " at " << x;
      }
    }
  }
}

TEST_P(BoxMeans, DivideExactlyAtWholeMultiplesInTheLargestWindow) {
  // 50 x 1024 bytes: a sum of q n gives q, one less gives q - 1.
  for (int q : {1, 128, 255}) {
    std::vector<Bytes> rows(50, Bytes(1024 + 2 * 512, static_cast<std::uint8_t>(q)));
    Bytes out(2);
    boxMean(50, 1024, 1, out.data(), Window(rows).rows.data());
    EXPECT_EQ(out[0], q);
    rows[49][1023] = static_cast<std::uint8_t>(q - 1);
    boxMean(50, 1024, 1, out.data(), Window(rows).rows.data());
    EXPECT_EQ(out[0], q - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(ColumnSums, BoxMeans, everyPath, pathName);

TEST(BoxMean, EvenWindowReachesOneColumnLeftAndOneRowBelow) {
  // A 2 x 2 window served by a two-row ring over an image whose pixel (x, y)
  // is 16 y + x, rows mirrored at the borders: output (x, y) is the mean of
  // columns x - 1, x of rows y, y + 1.
  const int width = 5, height = 4;
  const Rect16 rect{0, 0, height, width};
  std::vector<Bytes> storage(2, Bytes(width + 2));
  std::uint8_t* ring[2] = {storage[0].data(), storage[1].data()};
  std::int32_t loaded = 0, ready = 0;
  auto mirror = [](int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; };
  for (int call = 0; call < height + 1; ++call) {
    Bytes source(width);
    for (int x = 0; x < width; ++x) source[x] = static_cast<std::uint8_t>(16 * call + x);
    if (!feedRowWindow(1, 1, 2, width, rect, loaded, ready, 1, source.data(), ring, call < height ? 1 : 0)) continue;
    const int y = ready - 1;
    Bytes out(width);
    boxMean(2, 2, width, out.data(), ring);
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      for (int yy : {y, mirror(y + 1, height)}) {
        for (int xx : {mirror(x - 1, width), x}) sum += 16 * yy + xx;
      }
      EXPECT_EQ(out[x], sum / 4) << x << "," << y;
    }
  }
  EXPECT_EQ(ready, height);
}

// Windows of up to 255 pixels count in bytes, larger windows in 16 bits;
// each scanned through each path.
using ModeFilters = InstructionPaths;

TEST_P(ModeFilters, TieGoesToTheLowestValue) {
  const Window window({{3, 3, 1}, {7, 7, 2}, {4, 5, 6}});
  Bytes out(1);
  EXPECT_EQ(modeFilter(3, 3, 1, out.data(), window.rows.data()), 1);
  EXPECT_EQ(out[0], 3);
}

TEST_P(ModeFilters, MatchesThePlainMode) {
  std::mt19937 random(13);
  std::vector<Shape> sizes = shapes;
  sizes.insert(sizes.end(), {{15, 15, 700}, {5, 51, 80}, {16, 16, 80}});  // 225, 255 and 256 pixels
  for (const Shape& s : sizes) {
    for (int limit : {256, 6}) {
      const Window window(s.R, s.K, s.W, 1, limit, random);
      Bytes out(s.W);
      modeFilter(s.R, s.K, s.W, out.data(), window.rows.data());
      for (int x = 0; x < s.W; ++x) ASSERT_EQ(out[x], referenceMode(window.values(s.K, x))) << s.R << "x" << s.K << " at " << x;
    }
  }
}

TEST_P(ModeFilters, CountOf255InTheLargestByteWindow) {
  std::vector<Bytes> rows(5, Bytes(51 + 2 * 25, 77));
  Bytes out(2);
  modeFilter(5, 51, 1, out.data(), Window(rows).rows.data());
  EXPECT_EQ(out[0], 77);
  for (int j = 0; j < 51; ++j) rows[0][j] = rows[1][j] = rows[2][j] = 3;  // 153 of 3, 102 of 77
  modeFilter(5, 51, 2, out.data(), Window(rows).rows.data());
  EXPECT_EQ(out, (Bytes{3, 3}));
}

TEST_P(ModeFilters, CountsBeyond32767) {
  // 50 x 1024 equal bytes but one: counts above the signed 16-bit range.
  std::vector<Bytes> rows(50, Bytes(1024 + 2 * 512, 200));
  rows[0][0] = 9;
  const Window window(rows);
  Bytes out(2);
  modeFilter(50, 1024, 2, out.data(), window.rows.data());
  EXPECT_EQ(out, (Bytes{200, 200}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ModeFilters, everyPath, pathName);

TEST(RankFilter, MinimumMedianAndMaximumMatchTheSortedWindow) {
  std::mt19937 random(14);
  for (const Shape& s : shapes) {
    const int n = s.R * s.K;
    for (int k : {1, (n + 1) / 2, n, std::min(n, 5)}) {
      for (int limit : {256, 4}) {
        const Window window(s.R, s.K, s.W, 1, limit, random);
        Bytes out(s.W);
        EXPECT_EQ(rankFilter(s.R, s.K, k, s.W, out.data(), window.rows.data()), 1);
        for (int x = 0; x < s.W; ++x) {
          ASSERT_EQ(out[x], referenceRank(window.values(s.K, x), k)) << s.R << "x" << s.K << " k " << k << " at " << x;
        }
      }
    }
  }
}

TEST(RankFilter, ThreeByThreeFifthIsTheMedian) {
  const Window window({{9, 1, 8}, {2, 7, 3}, {6, 4, 5}});
  Bytes out(1);
  rankFilter(3, 3, 5, 1, out.data(), window.rows.data());
  EXPECT_EQ(out[0], 5);
}

// Rows of a selection starting below the image's top pass through a real
// three-row window; each ready window is sharpened and compared with the
// image itself around the row the window is centred on (ready counter less
// one), edges reflected.
TEST(TableSharpen, AddsTheCentreGainLessTheNeighbourGain) {
  std::vector<std::uint16_t> table(1024);
  makeScaledTable(0.5f, table.data());  // t[i] = trunc(i / 2 + 0.5) = (i + 1) / 2
  auto t = [](int i) { return (i + 1) / 2; };
  auto mirror = [](int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; };
  std::mt19937 random(15);
  for (int P : {1, 3}) {
    const int W = 17, H = 7, top = 4;
    std::vector<Bytes> image(H, Bytes(W * P));
    for (Bytes& row : image) {
      for (auto& byte : row) byte = static_cast<std::uint8_t>(random() % 256);
    }
    auto at = [&](int x, int y, int c) { return int{image[mirror(y, H)][mirror(x, W) * P + c]}; };
    const Rect16 rect{top, 0, top + H, static_cast<std::int16_t>(W)};
    std::vector<Bytes> storage(3, Bytes((W + 2) * P));
    std::uint8_t* ring[3] = {storage[0].data(), storage[1].data(), storage[2].data()};
    std::int32_t loaded = top, ready = top;
    int windowsSeen = 0;
    for (int call = 0; call < H + 1; ++call) {
      const std::uint8_t* source = image[call < H ? call : 0].data();
      if (!feedRowWindow(1, 1, 3, W, rect, loaded, ready, P, source, ring, call < H ? 1 : 0)) continue;
      ++windowsSeen;
      const int y = ready - 1 - top;
      Bytes out(W * P);
      EXPECT_EQ(tableSharpen(W, P, rect, ready, table.data(), out.data(), ring), 1);
      for (int x = 0; x < W; ++x) {
        for (int c = 0; c < P; ++c) {
          const int here = at(x, y, c);
          const int around = at(x - 1, y, c) + at(x + 1, y, c) + at(x, y - 1, c) + at(x, y + 1, c);
          ASSERT_EQ(out[x * P + c], std::clamp(here + t(4 * here) - t(around), 0, 255))
              << "P " << P << " row " << y << " pixel " << x;
        }
      }
    }
    EXPECT_EQ(windowsSeen, H);
  }
}

}  // namespace
}  // namespace tessary
