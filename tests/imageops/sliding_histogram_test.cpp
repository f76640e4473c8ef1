// The sliding histogram of the range and rank filters, in each of its forms
// (plain arrays, and SSE2 vectors where the target has them), against a
// sorted copy of the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "imageops/sliding_histogram.h"

namespace tessary {
namespace {

template <class Histogram>
class SlidingHistograms : public ::testing::Test {};

using Forms = ::testing::Types<SlidingHistogram<histogram::PlainLanes<std::uint8_t>>,
                               SlidingHistogram<histogram::PlainLanes<std::uint16_t>>
#ifdef __SSE2__
                               ,
                               SlidingHistogram<histogram::ByteLanes>, SlidingHistogram<histogram::WordLanes>
#endif
                               >;
TYPED_TEST_SUITE(SlidingHistograms, Forms);

// Every rank and the spread of `window`, as the sorted values give them.
template <class Histogram>
void expectWindow(const Histogram& histogram, const std::deque<int>& window) {
  std::vector<int> sorted(window.begin(), window.end());
  std::sort(sorted.begin(), sorted.end());
  const int n = static_cast<int>(sorted.size());
  for (int wanted : {0, 1, n / 2, n - 2, n - 1}) {
    if (wanted < 0 || wanted >= n) continue;
    ASSERT_EQ(histogram.rank(wanted), sorted[wanted]) << "rank " << wanted << " of " << n;
  }
  ASSERT_EQ(histogram.spread(), sorted.back() - sorted.front()) << n << " values";
}

// A window sliding over random values, values bunched at either end of the
// range and few distinct values, growing to 255 or 300 values and back.
TYPED_TEST(SlidingHistograms, RanksAndSpreadFollowTheWindow) {
  std::mt19937 random(21);
  const int size = std::min(TypeParam::capacity, 300);
  const std::vector<std::vector<int>> alphabets{{0, 255}, {255}, {0}, {15, 16, 17}, {240, 241, 255, 0, 1}};
  for (std::size_t source = 0; source <= alphabets.size(); ++source) {
    auto draw = [&] {
      if (source == alphabets.size()) return static_cast<int>(random() % 256);
      const std::vector<int>& values = alphabets[source];
      return values[random() % values.size()];
    };
    TypeParam histogram;
    histogram.clear();
    std::deque<int> window;
    for (int step = 0; step < 3 * size; ++step) {
      if (step >= size) {  // sliding, then shrinking to one value
        histogram.remove(window.front());
        window.pop_front();
      }
      if (step < 2 * size || window.empty()) {
        window.push_back(draw());
        histogram.add(window.back());
      }
      ASSERT_NO_FATAL_FAILURE(expectWindow(histogram, window)) << "source " << source << ", step " << step;
    }
  }
}

// A full window of one value, then of the two extremes: the totals reach the
// count's largest value.
TYPED_TEST(SlidingHistograms, FullWindowOfExtremes) {
  const int capacity = TypeParam::capacity;
  for (int value : {0, 255, 16, 15}) {
    TypeParam histogram;
    histogram.clear();
    for (int i = 0; i < capacity; ++i) histogram.add(value);
    EXPECT_EQ(histogram.rank(0), value);
    EXPECT_EQ(histogram.rank(capacity - 1), value);
    EXPECT_EQ(histogram.spread(), 0);
  }
  TypeParam histogram;
  histogram.clear();
  for (int i = 0; i < capacity; ++i) histogram.add(i % 2 == 0 ? 255 : 0);
  const int zeros = capacity / 2;
  EXPECT_EQ(histogram.rank(zeros - 1), 0);
  EXPECT_EQ(histogram.rank(zeros), 255);
  EXPECT_EQ(histogram.rank(capacity - 1), 255);
  EXPECT_EQ(histogram.spread(), 255);
}

}  // namespace
}  // namespace tessary
