// The preview views' geometry: fitting the area into the reduced view, the
// region and its marker, dragging, and the tiles and draws handed to the
// display service. Expected values are worked by hand from the rules (the
// view sizes are those of 133 x 100 and 40 x 40 dialog units at a dialog
// base of 6 x 13 pixels: 200 x 163 and 60 x 65).
#include <gtest/gtest.h>

#include <vector>

#include "ui/preview_bitmap.h"
#include "ui/preview_geometry.h"

namespace tessary {

bool operator==(const Rect32& a, const Rect32& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
void PrintTo(const Rect32& r, std::ostream* os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace ui {
namespace {

constexpr std::int32_t kReducedWidth = 200, kReducedHeight = 163;
constexpr std::int32_t kViewWidth = 60, kViewHeight = 65;

// The first paints of the three views, in the dialog's order.
PreviewGeometry paintedGeometry(const Rect32& area) {
  PreviewGeometry g = startGeometry(area);
  setUpReducedView(g, kReducedWidth, kReducedHeight);
  setUpSourceView(g, kViewWidth, kViewHeight);
  setUpResultView(g, kViewWidth, kViewHeight);
  return g;
}

Point centreOf(const Rect32& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(PreviewMapping, ScalesEachAxisAndRoundsToTheNearestPixel) {
  const Rect32 area{50, 20, 350, 220}, fitted{0, 0, 200, 133};
  // x: 120 * 2/3 = 80; y: 68 * 0.665 = 45.22.
  EXPECT_EQ(mapPoint({170, 88}, area, fitted).x, 80);
  EXPECT_EQ(mapPoint({170, 88}, area, fitted).y, 45);
  // x: 5 * 1.5 = 7.5 rounds up to 8; y: 3 * 200/133 = 4.51 rounds up to 5.
  const Point back = mapPoint({5, 3}, fitted, area);
  EXPECT_EQ(back.x, 58);
  EXPECT_EQ(back.y, 25);
  EXPECT_EQ(mapRect({170, 88, 230, 153}, area, fitted), (Rect32{80, 45, 120, 88}));
}

struct FitCase {
  const char* name;
  Rect32 area;
  Rect32 fitted;
  bool panning;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ReducedViewFit : public testing::TestWithParam<FitCase> {};

TEST_P(ReducedViewFit, FitsTheAreaAtTheTopLeft) {
  PreviewGeometry g = startGeometry(GetParam().area);
  setUpReducedView(g, kReducedWidth, kReducedHeight);
  EXPECT_EQ(g.fitted, GetParam().fitted);
  EXPECT_EQ(g.panningAllowed, GetParam().panning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReducedViewFit,
    testing::Values(
        // 300/200 = 1.5 beats 200/163: full width, 200/1.5 = 133 high.
        FitCase{"Wide", {50, 20, 350, 220}, {0, 0, 200, 133}, true},
        // 400/163 = 2.454 beats 1.0: full height, 200/2.454 = 81.5 wide.
        FitCase{"Tall", {0, 0, 200, 400}, {0, 0, 81, 163}, true},
        // Smaller than the view: drawn unscaled.
        FitCase{"Small", {7, 9, 107, 59}, {0, 0, 100, 50}, true},
        // 15 rows at scale 5 leave 3 rows: no marker.
        FitCase{"ThinStrip", {0, 0, 1000, 15}, {0, 0, 200, 3}, false},
        FitCase{"NarrowUnscaled", {0, 0, 18, 100}, {0, 0, 18, 100}, false}),
    [](const auto& info) { return info.param.name; });

TEST(SourceView, CentresTheRegionAndMarksItInTheReducedView) {
  const PreviewGeometry g = paintedGeometry({50, 20, 350, 220});
  // Centre (200, 120), less half the 60 x 65 view.
  EXPECT_EQ(g.region, (Rect32{170, 88, 230, 153}));
  EXPECT_TRUE(g.panningAllowed);
  EXPECT_EQ(g.marker, (Rect32{80, 45, 120, 88}));
  EXPECT_EQ(g.drawnMarker, g.marker);
  // Shrunk by 40/2 + 1 and 43/2 + 1.
  EXPECT_EQ(g.dragLimits, (Rect32{21, 22, 179, 111}));
  EXPECT_EQ(previewRegion(g), g.region);
}

TEST(SourceView, AnAreaBarelyLargerThanTheViewShowsItsTopLeftWithoutMarker) {
  // 62 columns are fewer than the view's 60 plus 4.
  PreviewGeometry g = startGeometry({10, 10, 72, 300});
  setUpReducedView(g, kReducedWidth, kReducedHeight);
  EXPECT_FALSE(setUpSourceView(g, kViewWidth, kViewHeight));
  EXPECT_EQ(g.region, (Rect32{10, 10, 70, 75}));
  EXPECT_FALSE(g.panningAllowed);
  EXPECT_FALSE(grabsMarker(g, centreOf(g.drawnMarker)));
  const Rect32 before = g.region;
  dragMarkerTo(g, {0, 0});
  EXPECT_EQ(g.region, before);
}

// Panning needs the area to exceed the 60 x 65 view by 4 pixels each way:
// 64 or 69 is enough, 63 or 68 is not. The fitted rectangles stay above
// 19 pixels (64 / (300 / 163) = 34.8, 69 / 1.5 = 46).
struct PanCase {
  const char* name;
  Rect32 area;
  bool panning;
  Rect32 region;
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class PanningBoundary : public testing::TestWithParam<PanCase> {};

TEST_P(PanningBoundary, StartsAtFourPixelsMoreThanTheView) {
  PreviewGeometry g = startGeometry(GetParam().area);
  setUpReducedView(g, kReducedWidth, kReducedHeight);
  EXPECT_EQ(setUpSourceView(g, kViewWidth, kViewHeight), GetParam().panning);
  setUpResultView(g, kViewWidth, kViewHeight);
  EXPECT_EQ(g.panningAllowed, GetParam().panning);
  EXPECT_EQ(g.region, GetParam().region);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanningBoundary,
    testing::Values(
        // Centre (32, 150), less (30, 32).
        PanCase{"WiderByFour", {0, 0, 64, 300}, true, {2, 118, 62, 183}},
        PanCase{"WiderByThree", {0, 0, 63, 300}, false, {0, 0, 60, 65}},
        // Centre (150, 34), less (30, 32).
        PanCase{"HigherByFour", {0, 0, 300, 69}, true, {120, 2, 180, 67}},
        PanCase{"HigherByThree", {0, 0, 300, 68}, false, {0, 0, 60, 65}}),
    [](const auto& info) { return info.param.name; });

TEST(ResultView, ClearsPanningWhenTheAreaIsNotFourPixelsLargerThanItsOwnView) {
  // 66 columns exceed the source view's 60 by 6; the result view's own
  // width decides: 62 + 4 = 66 still pans, 63 + 4 = 67 does not.
  for (const auto& [width, panning] : {std::pair{62, true}, std::pair{63, false}}) {
    PreviewGeometry g = startGeometry({0, 0, 66, 300});
    setUpReducedView(g, kReducedWidth, kReducedHeight);
    ASSERT_TRUE(setUpSourceView(g, kViewWidth, kViewHeight));
    setUpResultView(g, width, kViewHeight);
    EXPECT_EQ(g.panningAllowed, panning) << width;
    EXPECT_EQ(grabsMarker(g, centreOf(g.drawnMarker)), panning) << width;
  }
}

TEST(SourceView, AnAreaSmallerThanTheViewIsShownWhole) {
  const PreviewGeometry g = paintedGeometry({3, 4, 43, 34});
  EXPECT_EQ(g.fitted, (Rect32{0, 0, 40, 30}));
  EXPECT_EQ(g.region, (Rect32{3, 4, 43, 34}));
  EXPECT_FALSE(g.panningAllowed);
  EXPECT_EQ(g.resultWidth, 40);
  EXPECT_EQ(g.resultHeight, 30);
}

TEST(SourceView, AThinFittedRectangleShowsNoMarker) {
  PreviewGeometry g = startGeometry({0, 0, 1000, 90});
  setUpReducedView(g, kReducedWidth, kReducedHeight);
  EXPECT_EQ(g.fitted, (Rect32{0, 0, 200, 18}));
  EXPECT_FALSE(setUpSourceView(g, kViewWidth, kViewHeight));
  EXPECT_EQ(g.region, (Rect32{470, 13, 530, 78}));  // still centred
  EXPECT_FALSE(grabsMarker(g, {10, 10}));
}

TEST(SourceView, ASmallMarkerIsDrawnEnlargedAroundItsCentre) {
  const PreviewGeometry g = paintedGeometry({0, 0, 3000, 2000});
  EXPECT_EQ(g.fitted, (Rect32{0, 0, 200, 133}));
  EXPECT_EQ(g.region, (Rect32{1470, 968, 1530, 1033}));
  // 1470/15 = 98, 1530/15 = 102; 968 * 0.0665 = 64.4, 1033 * 0.0665 = 68.7.
  EXPECT_EQ(g.marker, (Rect32{98, 64, 102, 69}));
  // The smaller side is 4: every side moves out by (15 - 4) / 2 = 5.
  EXPECT_EQ(g.drawnMarker, (Rect32{93, 59, 107, 74}));
  EXPECT_EQ(g.dragLimits, (Rect32{8, 8, 192, 125}));
  EXPECT_TRUE(grabsMarker(g, {94, 60}));  // inside the frame, outside the marker
  EXPECT_FALSE(grabsMarker(g, {92, 60}));
}

TEST(Dragging, TheRegionFollowsThePointerInsideTheLimits) {
  PreviewGeometry g = paintedGeometry({50, 20, 350, 220});
  dragMarkerTo(g, {100, 60});
  // 100 * 1.5 = 150 -> 200; 60 * 200/133 = 90.2 -> 110.
  EXPECT_EQ(g.region, (Rect32{170, 78, 230, 143}));
  EXPECT_EQ(g.dragLimits, (Rect32{21, 22, 179, 111}));  // fixed while dragging

  dragMarkerTo(g, {-100, -100});  // held at (21, 22): 31.5 -> 82, 33.08 -> 53
  EXPECT_EQ(g.region, (Rect32{52, 21, 112, 86}));
  EXPECT_EQ(g.marker, (Rect32{1, 1, 41, 44}));

  dragMarkerTo(g, {1000, 1000});  // held at (178, 110): 267 -> 317, 165.4 -> 185
  EXPECT_EQ(g.region, (Rect32{287, 153, 347, 218}));
  EXPECT_EQ(g.marker, (Rect32{158, 88, 198, 132}));
}

// Views of 80 x 80 and a reduced view of 266 x 200 (40 x 40 and 133 x 100
// dialog units at a dialog base of 8 x 16 pixels) over an area of 84 x 801:
// the scale is 801 / 200 = 4.005, the fitted rectangle 84 / 4.005 = 20.97,
// so 20 wide and 200 high. The region {2, 360, 82, 440} maps to the marker
// {0, 90, 20, 110} (2 x 0.238 = 0.48 -> 0, 82 x 0.238 = 19.52 -> 20), which
// spans the whole fitted width: the drag limits shrink it by 11 on each
// side to nothing, and the pointer's x is held at their left, 11. That maps
// back to 11 x 4.2 = 46.2 -> 46, whose region would start at 46 - 40 = 6
// and end two columns past the area; it ends at the area's right edge.
TEST(Dragging, ARegionPushedPastTheRightEdgeEndsAtIt) {
  const Rect32 area{0, 0, 84, 801};
  PreviewGeometry g = startGeometry(area);
  setUpReducedView(g, 266, 200);
  ASSERT_TRUE(setUpSourceView(g, 80, 80));
  setUpResultView(g, 80, 80);
  ASSERT_EQ(g.fitted, (Rect32{0, 0, 20, 200}));
  ASSERT_EQ(g.region, (Rect32{2, 360, 82, 440}));
  ASSERT_EQ(g.drawnMarker, (Rect32{0, 90, 20, 110}));
  ASSERT_EQ(g.dragLimits, (Rect32{11, 11, 9, 189}));
  // y: 60 x 4.005 = 240.3 -> 240, less 40.
  dragMarkerTo(g, {1000, 60});
  EXPECT_EQ(g.region, (Rect32{4, 200, 84, 280}));
  EXPECT_EQ(previewRegion(g), g.region);
}

TEST(Dragging, TheMarkerCentreNeverLeavesTheLimitsNorTheRegionTheArea) {
  for (const Rect32 area : {Rect32{50, 20, 350, 220}, Rect32{0, 0, 3000, 2000}, Rect32{5, 5, 90, 400}}) {
    PreviewGeometry g = paintedGeometry(area);
    ASSERT_TRUE(g.panningAllowed);
    const Rect32 limits = g.dragLimits;
    for (std::int32_t y = -50; y < 250; y += 7) {
      for (std::int32_t x = -50; x < 250; x += 11) {
        dragMarkerTo(g, {x, y});
        const Point c = centreOf(g.drawnMarker);
        EXPECT_TRUE(contains(limits, c)) << x << "," << y;
        EXPECT_TRUE(g.region.left >= area.left && g.region.right <= area.right && g.region.top >= area.top &&
                    g.region.bottom <= area.bottom);
        EXPECT_EQ(g.region.width(), kViewWidth);
        EXPECT_EQ(g.region.height(), kViewHeight);
      }
    }
  }
}

TEST(Marker, TheFrameIsThreePixelsInsideTheDrawnMarkerWithoutOverlap) {
  const auto bands = markerFrame({10, 20, 50, 60});
  EXPECT_EQ(bands[0], (Rect32{10, 20, 50, 23}));
  EXPECT_EQ(bands[1], (Rect32{10, 57, 50, 60}));
  EXPECT_EQ(bands[2], (Rect32{10, 23, 13, 57}));
  EXPECT_EQ(bands[3], (Rect32{47, 23, 50, 57}));
  // Every pixel of the 40 x 40 square within 3 of its border is covered once.
  int covered = 0;
  for (const Rect32& b : bands) covered += b.width() * b.height();
  EXPECT_EQ(covered, 40 * 40 - 34 * 34);
}

TEST(ResultView, ThePreviewRegionIsCutToTheResultImage) {
  PreviewGeometry g = startGeometry({0, 0, 400, 400});
  setUpReducedView(g, kReducedWidth, kReducedHeight);
  setUpSourceView(g, kViewWidth, kViewHeight);
  setUpResultView(g, 50, 40);
  EXPECT_EQ(g.region, (Rect32{170, 168, 230, 233}));
  EXPECT_EQ(previewRegion(g), (Rect32{170, 168, 220, 208}));
}

TEST(ReducedViewTiles, CoverTheFittedRectangleBandByBand) {
  // t = max(300/200, 200/133) = 1.50376: 128 -> 85.1, 44 -> 29.3, 72 -> 47.9;
  // positions 128 -> 85.1 + 0.5, 256 -> 170.2 + 0.5.
  const std::vector<Tile> tiles = planTiles(300, 200, {0, 0, 200, 133});
  struct Expected {
    std::int32_t column, row, width, height;
    Rect32 destination;
  };
  const Expected expected[] = {
      {0, 0, 128, 128, {0, 0, 86, 86}},       {128, 0, 128, 128, {85, 0, 171, 86}},
      {256, 0, 44, 128, {170, 0, 200, 86}},   {0, 128, 128, 72, {0, 85, 86, 133}},
      {128, 128, 128, 72, {85, 85, 171, 133}}, {256, 128, 44, 72, {170, 85, 200, 133}},
  };
  ASSERT_EQ(tiles.size(), std::size(expected));
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(tiles[i].column, expected[i].column) << i;
    EXPECT_EQ(tiles[i].row, expected[i].row) << i;
    EXPECT_EQ(tiles[i].width, expected[i].width) << i;
    EXPECT_EQ(tiles[i].height, expected[i].height) << i;
    EXPECT_EQ(tiles[i].destination, expected[i].destination) << i;
  }
}

TEST(ReducedViewTiles, AnUnscaledAreaIsDrawnOnePixelPerPixelPlusTheOverlap) {
  const std::vector<Tile> tiles = planTiles(130, 40, {0, 0, 130, 40});
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].destination, (Rect32{0, 0, 129, 41}));
  EXPECT_EQ(tiles[1].destination, (Rect32{128, 0, 131, 41}));
}

TEST(Draws, AWidthOffTheFourPixelGridIsWidenedAndClipped) {
  // 61 x 65 unscaled into a 64 x 68 bitmap: both grow by 3, the scale stays 1.
  const Draw region = planDraw({10, 20, 71, 85}, 61, 65, 64, 68);
  EXPECT_EQ(region.clip, (Rect32{10, 20, 71, 85}));
  EXPECT_EQ(region.destination, (Rect32{10, 20, 74, 88}));
  EXPECT_EQ(region.sourceWidth, 64);
  EXPECT_EQ(region.sourceHeight, 68);

  // A 44 x 72 tile shown as 30 x 48: 2 more view pixels show 3 more source pixels.
  const Draw tile = planDraw({170, 85, 200, 133}, 44, 72, kTileSide, kTileSide);
  EXPECT_EQ(tile.destination, (Rect32{170, 85, 202, 135}));
  EXPECT_EQ(tile.sourceWidth, 47);
  EXPECT_EQ(tile.sourceHeight, 75);
  EXPECT_EQ(tile.clip, (Rect32{170, 85, 200, 133}));
}

TEST(Draws, AreLeftAloneOnTheGridOrWhenTheBitmapHasNoRoom) {
  struct Case {
    Rect32 destination;
    std::int32_t sourceWidth, sourceHeight, bitmapWidth, bitmapHeight;
  };
  const Case cases[] = {{{0, 0, 60, 65}, 60, 65, 60, 65},      // on the grid
                        {{85, 0, 171, 86}, 128, 128, 128, 128},  // a whole tile
                        {{10, 20, 71, 85}, 61, 65, 64, 65}};     // no rows to spare
  for (const Case& c : cases) {
    const Draw d = planDraw(c.destination, c.sourceWidth, c.sourceHeight, c.bitmapWidth, c.bitmapHeight);
    EXPECT_EQ(d.destination, c.destination);
    EXPECT_EQ(d.clip, c.destination);
    EXPECT_EQ(d.sourceWidth, c.sourceWidth);
    EXPECT_EQ(d.sourceHeight, c.sourceHeight);
  }
  EXPECT_EQ(paddedWidth(61), 64);
  EXPECT_EQ(paddedWidth(64), 64);
  EXPECT_EQ(paddedWidth(1), 4);
}

TEST(BitmapRows, GreyIsWidenedToThreeEqualBytesBottomUp) {
  const std::uint8_t row0[] = {1, 2, 10, 20, 30}, row1[] = {3, 4, 40, 50, 60}, row2[] = {5, 6, 70, 80, 90};
  const std::uint8_t* rows[] = {row0, row1, row2};
  // The 3 x 2 block at column 2, row 1, into a 4 x 3 bitmap.
  std::vector<std::uint8_t> bitmap(4 * 3 * 3, 0xEE);
  copyToBitmap(rows, 1, 2, 1, 3, 2, bitmap.data(), 4, 3);
  const std::vector<std::uint8_t> expected = {
      // bottom bitmap row: below the block, untouched
      0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
      // image row 2
      70, 70, 70, 80, 80, 80, 90, 90, 90, 0xEE, 0xEE, 0xEE,
      // top bitmap row: image row 1
      40, 40, 40, 50, 50, 50, 60, 60, 60, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(bitmap, expected);
}

TEST(BitmapRows, RgbHasRedAndBlueSwappedInRowsOfWholeWords) {
  // Five pixels: the row is padded to 8 pixels, 24 bytes.
  std::vector<std::uint8_t> row(15);
  for (int i = 0; i < 15; ++i) row[i] = static_cast<std::uint8_t>(i + 1);
  const std::uint8_t* rows[] = {row.data()};
  std::vector<std::uint8_t> bitmap(paddedWidth(5) * 3, 0);
  copyToBitmap(rows, 3, 0, 0, 5, 1, bitmap.data(), paddedWidth(5), 1);
  const std::vector<std::uint8_t> expected = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bitmap, expected);
}

}  // namespace
}  // namespace ui
}  // namespace tessary
