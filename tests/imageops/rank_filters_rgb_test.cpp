// The three-channel rank filter against the k-th value of each sorted window.
#include <gtest/gtest.h>

#include <algorithm>

#include "imageops/rank_filters_rgb.h"
#include "tests/imageops/padded_rows.h"

namespace tessary::testkit {
namespace {

int kthSmallest(std::vector<int> v, int k) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(k - 1)];
}

struct Case {
  int R, K, k, W;
};

TEST(RankFilterRgb, EachChannelIsTheKthOfItsSortedWindow) {
  std::mt19937 random(21);
  // Odd and even windows, the extreme ranks, medians, one-pixel rows; up to
  // 255 values and beyond (the counts then take 16 bits).
  const Case cases[] = {{1, 1, 1, 9},    {3, 3, 4, 40},     {3, 3, 1, 33},   {3, 3, 9, 33},  {5, 5, 13, 61},
                        {2, 2, 1, 30},   {2, 2, 4, 30},     {4, 4, 8, 50},   {15, 15, 113, 70}, {7, 3, 11, 1},
                        {14, 14, 98, 45}, {15, 17, 255, 20}, {16, 16, 1, 20}, {16, 16, 256, 20}, {20, 25, 251, 30},
                        {50, 9, 300, 12}};
  for (const Case& s : cases) {
    for (int limit : {256, 4}) {  // few values: many ties in every window
      const PaddedRows rows(s.R, s.K, s.W, 3, limit, random);
      Bytes out(static_cast<std::size_t>(3 * s.W));
      EXPECT_EQ(rankFilterRgb(s.R, s.K, s.k, s.W, out.data(), rows.rows.data()), 1);
      for (int x = 0; x < s.W; ++x) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(out[static_cast<std::size_t>(3 * x + c)], kthSmallest(rows.window(s.K, x, 3, c), s.k))
              << s.R << "x" << s.K << " rank " << s.k << " at " << x << " channel " << c;
        }
      }
    }
  }
}

TEST(RankFilterRgb, HandWorkedMedianKeepsTheChannelsApart) {
  // One row, three pixels wide window: red 10 30 20, green 9 1 5, blue 7 7 200.
  const PaddedRows rows({{10, 9, 7, 30, 1, 7, 20, 5, 200}});
  Bytes out(3);
  rankFilterRgb(1, 3, 2, 1, out.data(), rows.rows.data());
  EXPECT_EQ(out, (Bytes{20, 5, 7}));
}

}  // namespace
}  // namespace tessary::testkit
