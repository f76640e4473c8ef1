// rankPositions against sorting each window and taking its k-th value, in
// every instruction form the processor has, on windows that reach the row
// ends, flat and extreme values, the lowest and highest ranks, and widths
// that leave a partial vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "effects/fennow/positions.h"

namespace tessary {
namespace test {
// Names the form in test output.
void PrintTo(RankForm form, std::ostream* out);
}  // namespace test

namespace testkit {
namespace {

enum class Values { scattered, nearColumn, allEqual, extremes, descending };

struct RankCase {
  int count, span, W;
  int k;  // 0 for the lower median
  Values values;
};

constexpr int bins = 32767;  // the most a 16-bit area can need

// A small generator of its own, so the cases do not depend on the runtime's.
struct Lcg {
  std::uint32_t state = 12345;
  int next(int below) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(below));
  }
};

std::uint16_t valueAt(Values values, Lcg& random, int row, int column) {
  switch (values) {
    case Values::scattered:
      return static_cast<std::uint16_t>(random.next(bins));
    case Values::nearColumn:
      return static_cast<std::uint16_t>(std::clamp(column + row + random.next(27) - 13, 0, bins - 1));
    case Values::allEqual:
      return 77;
    case Values::extremes:
      return static_cast<std::uint16_t>(random.next(2) == 0 ? 0 : bins - 1);
    case Values::descending:
      return static_cast<std::uint16_t>(bins - 1 - 3 * column - row);
  }
  return 0;
}

// The k-th smallest of one coordinate over the window at column x, by sorting.
int sortedRank(const std::vector<std::vector<Position>>& rows, int x, int span, int k, bool wantX) {
  std::vector<int> window;
  for (const auto& row : rows) {
    for (int j = 0; j < span; ++j) window.push_back(wantX ? row[x + j].x : row[x + j].y);
  }
  std::sort(window.begin(), window.end());
  return window[k - 1];
}

std::string formName(test::RankForm form) {
  switch (form) {
    case test::RankForm::histogram:
      return "Histogram";
    case test::RankForm::lanes16:
      return "Lanes16";
    case test::RankForm::lanes32:
      return "Lanes32";
  }
  return "";
}

class PositionRank : public ::testing::TestWithParam<test::RankForm> {
 protected:
  void TearDown() override { test::limitRankForm(test::RankForm::lanes32); }
};

TEST_P(PositionRank, MatchesTheSortedWindow) {
  if (test::limitRankForm(GetParam()) != GetParam()) GTEST_SKIP() << "this processor lacks the form's instructions";
  const RankCase cases[] = {
      {15, 3, 100, 0, Values::nearColumn},  // fennow's default band
      {23, 3, 17, 0, Values::scattered},   // one vector and one pixel over
      {23, 3, 33, 0, Values::scattered},
      {23, 3, 32, 35, Values::nearColumn},
      {23, 3, 16, 1, Values::scattered},   // exactly one vector, the least value
      {23, 3, 31, 69, Values::scattered},  // the greatest value
      {3, 23, 26, 0, Values::nearColumn},  // wider than tall
      {3, 3, 65, 0, Values::extremes},     // chunk and one pixel
      {3, 3, 64, 5, Values::extremes},
      {9, 3, 129, 14, Values::nearColumn},
      {4, 3, 63, 6, Values::descending},
      {5, 3, 40, 0, Values::allEqual},
      {50, 3, 33, 75, Values::scattered},  // the longest band
      {1, 1, 19, 1, Values::scattered},    // a window of one copies its row
      {3, 3, 5, 0, Values::scattered},     // narrower than a vector
  };
  for (const RankCase& c : cases) {
    const int k = c.k != 0 ? c.k : (c.count * c.span + 1) / 2;
    Lcg random;
    std::vector<std::vector<Position>> rows(c.count, std::vector<Position>(c.W + c.span - 1));
    for (int i = 0; i < c.count; ++i) {
      for (int x = 0; x < c.W + c.span - 1; ++x) {
        rows[i][x] = {valueAt(c.values, random, i, x), valueAt(c.values, random, i + 7, x)};
      }
    }
    std::vector<const Position*> rowStarts;
    for (const auto& row : rows) rowStarts.push_back(row.data());
    std::vector<std::uint32_t> histogramX(bins), histogramY(bins);
    std::vector<Position> out(c.W);
    rankPositions(c.count, rowStarts.data(), c.span, k, c.W, {histogramX.data(), histogramY.data(), bins}, out.data());
    for (int x = 0; x < c.W; ++x) {
      SCOPED_TRACE(::testing::Message() << c.count << " x " << c.span << " window, W " << c.W << ", k " << k
                                        << ", values " << static_cast<int>(c.values) << ", x " << x);
      ASSERT_EQ(out[x].x, sortedRank(rows, x, c.span, k, true));
      ASSERT_EQ(out[x].y, sortedRank(rows, x, c.span, k, false));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, PositionRank,
                         ::testing::Values(test::RankForm::histogram, test::RankForm::lanes16, test::RankForm::lanes32),
                         [](const auto& info) { return formName(info.param); });

}  // namespace
}  // namespace testkit

void test::PrintTo(RankForm form, std::ostream* out) { *out << testkit::formName(form); }

}  // namespace tessary
