// The shape engine on small maps: outlines traced, simplified and filled
// back, checked against hand-worked outlines and a plain polygon fill that
// computes each row's crossings directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/framework.h"
#include "effects/shapes/outlines.h"
#include "effects/shapes/polygon_fill.h"
#include "platform/posix/native_host.h"
#include "platform/posix/test_hooks.h"

namespace tessary {
namespace {

using Mask = std::vector<std::uint8_t>;  // W x H bytes, row by row
using Point = std::pair<int, int>;

bool stopRequested = false;
std::int32_t abortProc() { return stopRequested ? 1 : 0; }

void collectMessage(const char* text, int, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

class ShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::resetFramework();
    record_.abortProc = abortProc;
    framework.record = &record_;
    stopRequested = false;
    platform::setMessageHandler(collectMessage, &messages);
    blocksBefore_ = platform::test::liveBlockCount();
  }
  void TearDown() override {
    releaseShapes(shapes);
    freeLevelMap(map);
    test::limitStoreBlocks(0);
    platform::test::failAllocation(0);
    platform::setMessageHandler(nullptr, nullptr);
    EXPECT_EQ(platform::test::liveBlockCount(), blocksBefore_);
    framework.record = nullptr;
  }

  // A W x H map set where `inside` holds.
  void makeMap(int W, int H, const std::function<bool(int, int)>& inside) {
    ASSERT_TRUE(allocateLevelMap(map, W, H));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) map.rows[y][x] = inside(x, y) ? 1 : 0;
    }
    ASSERT_EQ(openShapes(shapes), 0);
  }
  void makeRectangle(int W, int H, int left, int top, int width, int height) {
    makeMap(W, H, [=](int x, int y) { return x >= left && x < left + width && y >= top && y < top + height; });
  }

  std::vector<Point> pointsOf(int outline) const {
    const Outline& o = shapes.outlines[outline];
    std::vector<Point> points;
    for (int j = 0; j < o.pointCount; ++j) {
      const OutlinePoint& p = shapes.points[o.firstPoint + j];
      points.emplace_back(p.x, p.y);
    }
    return points;
  }
  std::set<int> keptOf(int outline) const {
    const Outline& o = shapes.outlines[outline];
    std::set<int> kept;
    for (int j = 0; j < o.pointCount; ++j) {
      if (shapes.points[o.firstPoint + j].keep != 0) kept.insert(j);
    }
    return kept;
  }

  // Simplify, clear, fill outer then hole outlines, binarise.
  void makeShapes(int S, int F) {
    ASSERT_EQ(simplifyOutlines(shapes, S, F, map.height), 0);
    ASSERT_EQ(clearMap(map), 0);
    ASSERT_EQ(fillOutlines(map, shapes, outerOutline), 0);
    ASSERT_EQ(fillOutlines(map, shapes, holeOutline), 0);
    ASSERT_EQ(binariseMap(map), 0);
  }
  Mask bytes() const {
    Mask m;
    for (int y = 0; y < map.height; ++y) m.insert(m.end(), map.rows[y], map.rows[y] + map.width);
    return m;
  }

  LevelMap map;
  Shapes shapes;
  std::vector<std::string> messages;

 private:
  FilterRecord record_{};
  int blocksBefore_ = 0;
};

Mask rectangleMask(int W, int H, int left, int top, int right, int bottom, std::uint8_t value = 255) {
  Mask m(static_cast<std::size_t>(W) * H, 0);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) m[static_cast<std::size_t>(y) * W + x] = value;
  }
  return m;
}

// Rows cross the polygon at their middle; each pair of crossings fills the
// columns from the first crossing's whole part to the second's. An edge
// counts on the rows from its upper end to the row before its lower end.
Mask polygonMask(int W, int H, const std::vector<Point>& polygon) {
  Mask m(static_cast<std::size_t>(W) * H, 0);
  for (int y = 0; y < H; ++y) {
    std::vector<double> crossings;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      if (a.second == b.second) continue;
      if (a.second > b.second) std::swap(a, b);
      if (y < a.second || y >= b.second) continue;
      const double slope = static_cast<double>(b.first - a.first) / (b.second - a.second);
      crossings.push_back(a.first + slope * (y - a.second + 0.5));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const int l = std::max(0, static_cast<int>(crossings[i]));
      const int r = std::min(W - 1, static_cast<int>(crossings[i + 1]));
      for (int x = l; x <= r; ++x) m[static_cast<std::size_t>(y) * W + x] = 255;
    }
  }
  return m;
}

// The boundary pixels of a rectangle, counter-clockwise on the screen from
// its top-left corner: down the left side, along the bottom, up the right
// side, back along the top.
std::vector<Point> rectangleOutline(int left, int top, int width, int height) {
  std::vector<Point> points;
  const int right = left + width - 1, bottom = top + height - 1;
  for (int y = top; y < bottom; ++y) points.emplace_back(left, y);
  for (int x = left; x < right; ++x) points.emplace_back(x, bottom);
  for (int y = bottom; y > top; --y) points.emplace_back(right, y);
  for (int x = right; x > left; --x) points.emplace_back(x, top);
  return points;
}

TEST_F(ShapesTest, IsolatedPixelHasAnOutlineWithoutPointsAndVanishes) {
  makeMap(9, 9, [](int x, int y) { return x == 4 && y == 4; });
  ASSERT_EQ(traceOutlines(map, shapes), 0);
  ASSERT_EQ(shapes.outlines.count(), 1);
  EXPECT_EQ(shapes.outlines[0].kind, outerOutline);
  EXPECT_EQ(shapes.outlines[0].pointCount, 0);
  makeShapes(0, 1);
  EXPECT_EQ(shapes.outlines[0].keptCount, 0);
  EXPECT_EQ(bytes(), Mask(81, 0));
}

TEST_F(ShapesTest, RectangleOutlineRunsRoundItsBoundaryAndRefillsAllButItsLastRow) {
  makeRectangle(20, 20, 5, 5, 10, 10);
  ASSERT_EQ(traceOutlines(map, shapes), 0);
  ASSERT_EQ(shapes.outlines.count(), 1);
  EXPECT_EQ(shapes.outlines[0].kind, outerOutline);
  EXPECT_EQ(pointsOf(0), rectangleOutline(5, 5, 10, 10));  // 36 points
  makeShapes(0, 1);
  EXPECT_EQ(shapes.outlines[0].keptCount, 36);
  EXPECT_EQ(bytes(), rectangleMask(20, 20, 5, 5, 14, 13));
}

TEST_F(ShapesTest, SmallHoleIsTracedFromThePixelLeftOfItsFirstRowAndDropped) {
  makeMap(20, 20, [](int x, int y) {
    const bool rectangle = x >= 5 && x < 15 && y >= 5 && y < 15, hole = x >= 8 && x < 11 && y >= 8 && y < 11;
    return rectangle && !hole;
  });
  ASSERT_EQ(traceOutlines(map, shapes), 0);
  ASSERT_EQ(shapes.outlines.count(), 2);
  EXPECT_EQ(pointsOf(0), rectangleOutline(5, 5, 10, 10));
  EXPECT_EQ(shapes.outlines[1].kind, holeOutline);
  // Clockwise on the screen round the hole, its corners not visited.
  const std::vector<Point> hole = {{7, 8},  {8, 7},  {9, 7},   {10, 7},  {11, 8}, {11, 9},
                                   {11, 10}, {10, 11}, {9, 11}, {8, 11}, {7, 10}, {7, 9}};
  EXPECT_EQ(pointsOf(1), hole);
  makeShapes(0, 1);
  EXPECT_EQ(shapes.outlines[1].keptCount, 0);  // 12 points are too few
  EXPECT_EQ(bytes(), rectangleMask(20, 20, 5, 5, 14, 13));
}

TEST_F(ShapesTest, LargeHoleIsSubtractedFromItsShape) {
  makeMap(40, 40, [](int x, int y) {
    const bool rectangle = x >= 3 && x < 33 && y >= 3 && y < 33, hole = x >= 12 && x < 22 && y >= 12 && y < 22;
    return rectangle && !hole;
  });
  ASSERT_EQ(traceOutlines(map, shapes), 0);
  ASSERT_EQ(shapes.outlines.count(), 2);
  EXPECT_EQ(shapes.outlines[1].kind, holeOutline);
  EXPECT_EQ(shapes.outlines[1].pointCount, 40);
  makeShapes(0, 1);
  // The hole's polygon runs through the pixels next to it, its corners cut.
  const Mask outer = polygonMask(40, 40, {{3, 3}, {3, 32}, {32, 32}, {32, 3}});
  const Mask hole = polygonMask(40, 40, {{11, 12}, {12, 11}, {21, 11}, {22, 12}, {22, 21}, {21, 22}, {12, 22}, {11, 21}});
  Mask expected(outer.size());
  for (std::size_t i = 0; i < outer.size(); ++i) expected[i] = outer[i] != 0 && hole[i] == 0 ? 255 : 0;
  EXPECT_EQ(bytes(), expected);
}

TEST_F(ShapesTest, SquareKeepsEvery32ndPointAndTheCornersFidelityAsks) {
  // The 40 x 40 square's corners are points 0, 39, 78 and 117 of 156.
  const std::vector<int> corners = {0, 39, 78, 117};
  auto aroundCorners = [&](int reach) {
    std::set<int> kept = {0, 32, 64, 96, 128};
    for (int corner : corners) {
      for (int k = -reach; k <= reach; ++k) kept.insert((corner + k + 156) % 156);
    }
    return kept;
  };
  struct Case {
    int F;
    std::set<int> kept;
  };
  for (const Case& c : {Case{1, {0, 32, 64, 96, 128}}, Case{2, aroundCorners(1)}, Case{3, aroundCorners(5)}}) {
    SCOPED_TRACE("F " + std::to_string(c.F));
    releaseShapes(shapes);
    freeLevelMap(map);
    makeRectangle(50, 50, 5, 5, 40, 40);
    ASSERT_EQ(traceOutlines(map, shapes), 0);
    ASSERT_EQ(shapes.outlines[0].pointCount, 156);
    makeShapes(5, c.F);
    EXPECT_EQ(keptOf(0), c.kept);
    EXPECT_EQ(shapes.outlines[0].keptCount, static_cast<int>(c.kept.size()));
    if (c.F == 1) {
      // A pentagon: the corners bottom-left, bottom-right and top-right cut off.
      EXPECT_EQ(bytes(), polygonMask(50, 50, {{5, 5}, {5, 37}, {30, 44}, {44, 26}, {33, 5}}));
      EXPECT_EQ(map.rows[43][6], 0);
      EXPECT_EQ(map.rows[6][43], 0);
      EXPECT_EQ(map.rows[6][6], 255);
    } else {
      EXPECT_EQ(bytes(), rectangleMask(50, 50, 5, 5, 44, 43));
    }
  }
}

TEST_F(ShapesTest, OutlinesShorterThanTheLimitOfTheirSimplicityVanish) {
  // A w x h rectangle has 2 (w + h - 2) outline points; cutting off its
  // top-right pixel takes one away.
  struct Case {
    int S, width, height;
    bool cutCorner;
    int points;
    bool kept;
  };
  const Case cases[] = {
      {0, 7, 6, false, 22, false},   {0, 7, 7, true, 23, true},       {3, 7, 6, false, 22, false},
      {3, 7, 7, true, 23, true},     {4, 9, 9, false, 32, false},     {4, 10, 9, true, 33, true},
      {10, 513, 513, false, 2048, false}, {10, 514, 513, true, 2049, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("S " + std::to_string(c.S) + ", " + std::to_string(c.points) + " points");
    releaseShapes(shapes);
    freeLevelMap(map);
    makeMap(c.width + 4, c.height + 4, [&](int x, int y) {
      const bool inside = x >= 2 && x < 2 + c.width && y >= 2 && y < 2 + c.height;
      return inside && !(c.cutCorner && x == 1 + c.width && y == 2);
    });
    ASSERT_EQ(traceOutlines(map, shapes), 0);
    ASSERT_EQ(shapes.outlines.count(), 1);
    EXPECT_EQ(shapes.outlines[0].pointCount, c.points);
    makeShapes(c.S, 1);
    EXPECT_EQ(shapes.outlines[0].keptCount > 0, c.kept);
    const Mask all = bytes();
    EXPECT_EQ(std::count(all.begin(), all.end(), 255) > 0, c.kept);
  }
}

TEST_F(ShapesTest, PolygonFillClipsAndSubtractsOnlyFromCoveredBytes) {
  ASSERT_TRUE(allocateLevelMap(map, 10, 10));
  for (int y = 0; y < 10; ++y) std::fill(map.rows[y], map.rows[y] + 10, 0);
  const ClipRect clip{0, 0, 9, 9};
  // A square reaching outside the map above and to the left.
  const Vertex square[] = {{-3, -3}, {-3, 4}, {4, 4}, {4, -3}};
  ASSERT_EQ(fillPolygon(4, square, clip, map, SpanOperation::add), 0);
  ASSERT_EQ(fillPolygon(4, square, clip, map, SpanOperation::add), 0);
  EXPECT_EQ(bytes(), rectangleMask(10, 10, 0, 0, 4, 3, 2));
  // Taking a wider square away twice: bytes at 0 stay 0.
  const Vertex wider[] = {{0, 0}, {0, 6}, {7, 6}, {7, 0}};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(fillPolygon(4, wider, clip, map, SpanOperation::subtract), 0);
  EXPECT_EQ(bytes(), Mask(100, 0));
}

// A map drawn as text: '#' 1, '.' 0.
Mask drawnMask(const std::vector<std::string>& rows) {
  Mask m;
  for (const std::string& row : rows) {
    for (char c : row) m.push_back(c == '#' ? 1 : 0);
  }
  return m;
}

// Pieces whose rows are crossed by a pair of edges within one column, each
// worked row by row: x = upper x + dx/dy x (row - upper y + 0.5).
TEST_F(ShapesTest, PolygonFillKeepsSpansOnePixelWide) {
  struct Case {
    const char* what;
    std::vector<Vertex> polygon;
    std::vector<std::string> expected;  // 10 x 9
  };
  const Case cases[] = {
      // Edges from (1,0) to (7,6), x = y + 1.5, and to (8,6), x = 1 + 7/6 (y + 0.5):
      // 1.5 | 1.58, 2.5 | 2.75, 3.5 | 3.92, 4.5 | 5.08, 5.5 | 6.25, 6.5 | 7.42.
      {"sliver",
       {{1, 0}, {7, 6}, {8, 6}},
       {".#........", "..#.......", "...#......", "....##....", ".....##...", "......##..", "..........",
        "..........", ".........."}},
      // Over a block of rows 3 to 5, a spike from (4,0): x = 4 on one side,
      // 4 + (y + 0.5) / 3 = 4.17, 4.5, 4.83 on the other.
      {"spike",
       {{1, 3}, {4, 3}, {4, 0}, {5, 3}, {8, 3}, {8, 6}, {1, 6}},
       {"....#.....", "....#.....", "....#.....", ".########.", ".########.", ".########.", "..........",
        "..........", ".........."}},
      // Two blocks joined on rows 3 and 4 by a neck traced down and back up
      // column 4, as the outline of a one-pixel-wide column runs.
      {"neck",
       {{1, 0}, {1, 3}, {4, 3}, {4, 5}, {1, 5}, {1, 8}, {8, 8}, {8, 5}, {4, 5}, {4, 3}, {8, 3}, {8, 0}},
       {".########.", ".########.", ".########.", "....#.....", "....#.....", ".########.", ".########.",
        ".########.", ".........."}},
  };
  ASSERT_TRUE(allocateLevelMap(map, 10, 9));
  const ClipRect clip{0, 0, 9, 8};
  for (const Case& c : cases) {
    for (int y = 0; y < 9; ++y) std::fill(map.rows[y], map.rows[y] + 10, 0);
    ASSERT_EQ(fillPolygon(static_cast<std::int32_t>(c.polygon.size()), c.polygon.data(), clip, map, SpanOperation::add), 0);
    EXPECT_EQ(bytes(), drawnMask(c.expected)) << c.what;
  }
}

TEST_F(ShapesTest, FullOutlineStoreStopsWithTheMessage) {
  test::limitStoreBlocks(1);  // 2047 outlines, 5461 points
  // 2500 single pixels.
  makeMap(100, 100, [](int x, int y) { return x % 2 == 0 && y % 2 == 0; });
  EXPECT_EQ(traceOutlines(map, shapes), 1);
  EXPECT_EQ(shapes.outlines.count(), ChunkedStore<Outline>::perBlock);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("too many points"), std::string::npos);
}

TEST_F(ShapesTest, FullPointStoreStopsWithTheMessage) {
  test::limitStoreBlocks(1);
  makeRectangle(1400, 1400, 0, 0, 1400, 1400);  // 5596 points
  EXPECT_EQ(traceOutlines(map, shapes), 1);
  EXPECT_EQ(shapes.points.count(), ChunkedStore<OutlinePoint>::perBlock);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ShapesTest, StoresGrowBlockByBlock) {
  // 5000 single pixels fill three blocks of outlines.
  makeMap(200, 100, [](int x, int y) { return x % 2 == 0 && y % 2 == 0; });
  ASSERT_EQ(traceOutlines(map, shapes), 0);
  EXPECT_EQ(shapes.outlines.count(), 5000);
  EXPECT_EQ(shapes.outlines[4999].firstPoint, 4999);  // each pixel's start point
  EXPECT_TRUE(messages.empty());
}

TEST_F(ShapesTest, FailedBlockAllocationReportsOutOfMemory) {
  makeRectangle(20, 20, 5, 5, 10, 10);
  platform::test::failAllocation(1);
  EXPECT_EQ(traceOutlines(map, shapes), resultOutOfMemory);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ShapesTest, CancelStopsEveryLoop) {
  makeRectangle(30, 30, 5, 5, 20, 20);
  stopRequested = true;
  EXPECT_EQ(traceOutlines(map, shapes), 1);
  stopRequested = false;
  ASSERT_EQ(traceOutlines(map, shapes), 0);
  stopRequested = true;
  EXPECT_EQ(simplifyOutlines(shapes, 0, 1, 30), 1);
  EXPECT_EQ(clearMap(map), 1);
  EXPECT_EQ(fillOutlines(map, shapes, outerOutline), 1);
  EXPECT_EQ(binariseMap(map), 1);
}

TEST_F(ShapesTest, LevelMapRowsLieInBlocksOfAtMost64000Bytes) {
  ASSERT_TRUE(allocateLevelMap(map, 1000, 150));
  EXPECT_EQ(map.blockCount, 3);  // 64 rows per block
  EXPECT_EQ(map.rows[63], map.blocks[0] + 63 * 1000);
  EXPECT_EQ(map.rows[64], map.blocks[1]);
  EXPECT_EQ(map.rows[149], map.blocks[2] + 21 * 1000);
  freeLevelMap(map);
  platform::test::failAllocation(4);  // the second block of rows, after both tables
  EXPECT_FALSE(allocateLevelMap(map, 1000, 150));
}

}  // namespace
}  // namespace tessary
