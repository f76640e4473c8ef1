// The row window: filling, mirrored borders at top and bottom, even rings.
#include <gtest/gtest.h>

#include <vector>

#include "core/row_window.h"

namespace tessary {
namespace {

TEST(MirrorRowMargins, ReflectsAboutTheEdgePixels) {
  // margin 2, width 4, 2 bytes per pixel: pixels a b c d.
  std::vector<std::uint8_t> row{0, 0, 0, 0, 10, 11, 20, 21, 30, 31, 40, 41, 0, 0, 0, 0};
  mirrorRowMargins(row.data(), 4, 2, 2);
  const std::vector<std::uint8_t> expected{30, 31, 20, 21, 10, 11, 20, 21, 30, 31, 40, 41, 30, 31, 20, 21};
  EXPECT_EQ(row, expected);
}

// Runs a window over rows top ... top + height - 1 of an image of one-byte-wide
// rows whose value is the row's distance from the top, and returns for each
// ready output row the values of its window rows from top to bottom (ring
// slot of row y: (y - top) mod ringRows).
std::vector<std::vector<int>> windows(int halfRows, int ringRows, int height, int top) {
  const Rect16 rect{static_cast<std::int16_t>(top), 0, static_cast<std::int16_t>(top + height), 1};
  std::vector<std::vector<std::uint8_t>> storage(ringRows, std::vector<std::uint8_t>(1, 0xEE));
  std::vector<std::uint8_t*> ring;
  for (auto& row : storage) ring.push_back(row.data());
  std::int32_t loaded = top, ready = top;
  std::vector<std::vector<int>> result;
  const int above = ringRows % 2 == 1 ? halfRows : halfRows - 1;
  for (int call = 0; call < height + halfRows + 3; ++call) {
    std::uint8_t value = static_cast<std::uint8_t>(call);
    const int newRow = call < height ? 1 : 0;
    if (feedRowWindow(halfRows, 0, ringRows, 1, rect, loaded, ready, 1, &value, ring.data(), newRow) == 0) continue;
    const int centre = ready - 1 - top;
    std::vector<int> window;
    for (int y = centre - above; y <= centre + halfRows; ++y) window.push_back(ring[((y % ringRows) + ringRows) % ringRows][0]);
    result.push_back(window);
  }
  EXPECT_EQ(ready, top + height);
  return result;
}

TEST(FeedRowWindow, WindowsMirrorAtTopAndBottom) {
  using Windows = std::vector<std::vector<int>>;
  const struct {
    const char* name;
    int halfRows, ringRows, height;
    Windows expected;
  } cases[] = {
      {"half rows 0 is ready at once and copies nothing", 0, 1, 4, Windows{{0}, {1}, {2}, {3}}},
      // Row -1 holds row 1, row -2 row 2; row 5 holds row 3, row 6 row 2.
      {"half rows 2", 2, 5, 5,
       Windows{{2, 1, 0, 1, 2}, {1, 0, 1, 2, 3}, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 3}, {2, 3, 4, 3, 2}}},
      // Ring of 4 rows for half rows 2: rows c-1 ... c+2.
      {"even ring has one row fewer above", 2, 4, 6,
       Windows{{1, 0, 1, 2}, {0, 1, 2, 3}, {1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 4}, {4, 5, 4, 3}}},
      // A 2 x 2 window: the row itself and the one below.
      {"even ring of two for half rows 1", 1, 2, 4, Windows{{0, 1}, {1, 2}, {2, 3}, {3, 2}}},
  };
  for (const auto& c : cases) {
    for (int top : {0, 7, 300}) {
      EXPECT_EQ(windows(c.halfRows, c.ringRows, c.height, top), c.expected) << c.name << ", top " << top;
    }
  }
}

TEST(FeedRowWindow, WindowIsReadyOneCallPerRowAfterHalfRowsCalls) {
  const Rect16 rect{10, 0, 16, 1};
  std::vector<std::vector<std::uint8_t>> storage(5, std::vector<std::uint8_t>(1));
  std::vector<std::uint8_t*> ring{storage[0].data(), storage[1].data(), storage[2].data(), storage[3].data(),
                                  storage[4].data()};
  std::int32_t loaded = 10, ready = 10;
  std::vector<int> readyCalls;
  for (int call = 0; call < 10; ++call) {
    std::uint8_t value = 0;
    if (feedRowWindow(2, 0, 5, 1, rect, loaded, ready, 1, &value, ring.data(), call < 6 ? 1 : 0)) {
      readyCalls.push_back(call);
    }
  }
  EXPECT_EQ(readyCalls, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ready, 16);
}

TEST(FeedRowWindow, MarginsOfLoadedRowsAreMirrored) {
  const Rect16 rect{0, 0, 3, 3};
  std::vector<std::vector<std::uint8_t>> storage(3, std::vector<std::uint8_t>(5, 0));
  std::vector<std::uint8_t*> ring{storage[0].data(), storage[1].data(), storage[2].data()};
  std::int32_t loaded = 0, ready = 0;
  const std::uint8_t row0[] = {1, 2, 3};
  feedRowWindow(1, 1, 3, 3, rect, loaded, ready, 1, row0, ring.data(), 1);
  EXPECT_EQ(storage[0], (std::vector<std::uint8_t>{2, 1, 2, 3, 2}));
}

TEST(RowWindowStage, IsSkippedWhileTheStageBeforeIsFillingAndDrainsAfterItFinished) {
  RowWindow window;
  window.configure(1, 0, 3, 1, 1);
  ASSERT_TRUE(window.allocate());
  window.start(Rect16{0, 0, 4, 1});
  RowStage before;
  before.startStage(0, 4);
  std::uint8_t value = 7;
  // Before produces nothing and is not finished: the window is not fed.
  EXPECT_FALSE(window.feed(before, &value));
  EXPECT_EQ(window.loadedRow, 0);
  int produced = 0;
  for (int row = 0; row < 4; ++row) {
    before.produced = true;
    before.readyRow = row + 1;
    produced += window.feed(before, &value);
  }
  before.produced = false;
  EXPECT_TRUE(before.finished());
  while (window.feed(before, &value)) ++produced;
  EXPECT_EQ(produced, 4);
  EXPECT_TRUE(window.finished());
  window.release();
}

}  // namespace
}  // namespace tessary
