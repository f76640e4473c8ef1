// The range filters against the largest less the smallest of each sorted
// window.
#include <gtest/gtest.h>

#include <algorithm>

#include "imageops/range_filters.h"
#include "tests/imageops/padded_rows.h"

namespace tessary::testkit {
namespace {

int spreadOf(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v.back() - v.front();
}

struct Shape {
  int R, K, W;
};
// Odd and even windows (the effects use 2 ... 15), one-pixel rows; up to 255
// values and beyond (the counts then take 16 bits).
const Shape shapes[] = {{1, 1, 9},    {2, 2, 40},   {3, 3, 33},  {4, 4, 61}, {15, 15, 70},
                        {6, 2, 25},   {5, 5, 1},    {15, 17, 20}, {16, 16, 20}, {50, 9, 12}};

TEST(RangeFilter, IsTheSpreadOfTheSortedWindow) {
  std::mt19937 random(31);
  for (const Shape& s : shapes) {
    for (int limit : {256, 3}) {
      const PaddedRows rows(s.R, s.K, s.W, 1, limit, random);
      Bytes out(static_cast<std::size_t>(s.W));
      EXPECT_EQ(rangeFilter(s.R, s.K, s.W, out.data(), rows.rows.data()), 1);
      for (int x = 0; x < s.W; ++x) {
        ASSERT_EQ(out[static_cast<std::size_t>(x)], spreadOf(rows.window(s.K, x))) << s.R << "x" << s.K << " at " << x;
      }
    }
  }
}

TEST(RangeFilterRgb, EachChannelIsTheSpreadOfItsSortedWindow) {
  std::mt19937 random(32);
  for (const Shape& s : shapes) {
    for (int limit : {256, 3}) {
      const PaddedRows rows(s.R, s.K, s.W, 3, limit, random);
      Bytes out(static_cast<std::size_t>(3 * s.W));
      EXPECT_EQ(rangeFilterRgb(s.R, s.K, s.W, out.data(), rows.rows.data()), 1);
      for (int x = 0; x < s.W; ++x) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(out[static_cast<std::size_t>(3 * x + c)], spreadOf(rows.window(s.K, x, 3, c)))
              << s.R << "x" << s.K << " at " << x << " channel " << c;
        }
      }
    }
  }
}

TEST(RangeFilter, HandWorkedWindows) {
  // A step from 10 to 250 seen by a 2 x 2 window: the pixel and its left
  // neighbour.
  const PaddedRows grey({{10, 10, 10, 250, 250}, {10, 10, 10, 250, 250}});
  Bytes out(3);
  rangeFilter(2, 2, 3, out.data(), grey.rows.data());
  EXPECT_EQ(out, (Bytes{0, 0, 240}));
  // Extremes 0 and 255 on separate channels and a flat channel.
  const PaddedRows rgb({{0, 7, 255, 255, 7, 0, 128, 7, 128}});
  Bytes spread(3);
  rangeFilterRgb(1, 3, 1, spread.data(), rgb.rows.data());
  EXPECT_EQ(spread, (Bytes{255, 0, 255}));
}

}  // namespace
}  // namespace tessary::testkit
