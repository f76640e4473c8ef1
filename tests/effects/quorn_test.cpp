// Quorn through the host protocol, against a plain whole-image reference:
// square colours from the s x s mean at each square's top-left pixel,
// jittered, sunk at the joints, smoothed twice, widened by the maximum and
// lit from the top right.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/quorn/quorn.h"
#include "effects/quorn/tiles.h"
#include "imageops/colour.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"
#include "tests/effects/relief_reference.h"

namespace tessary::testkit {
namespace {

// True where pixel (x, y) lies in the first j rows or columns of a square band, leaving out the j
// pixels along each edge of the area. For example, s = 5, j = 2 and width 23 give the columns 5,
// 6, 10, 11, 15, 16 and 20; column 0 passes x % s < j but fails x >= j.
bool isJoint(int x, int y, int width, int height, int s, int j) {
  const bool jointRow = y % s < j && y >= j && y < height - j;
  const bool jointColumn = x % s < j && x >= j && x < width - j;
  return jointRow || jointColumn;
}

// With `lit` false the relief step is left out.
Image expectedQuorn(const Image& source, int squareSize, int relief, bool lit = true) {
  // Every size follows from the slider. For the default square size 4, s = 9, j = 2, the mean
  // window t = 3 and the maximum window m = 5.
  const int s = squareSize + 5, j = s / 5 + 1, t = s / 3, m = s / 2 + 1;
  const int W = source.width, H = source.height, P = source.planes;
  std::vector<Plane> channels;
  for (int c = 0; c < P; ++c) {
    Plane plane(W, H);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) plane.at(x, y) = source.at(x, y, c);
    }
    channels.push_back(plane);
  }
  // Square colours as H, S, V (or grey), and the value jittered and shaded.
  Image colours(W, H, P);
  Plane value(W, H);
  // Each row takes W x P draws from the generator, and pixel x uses draw x, so the reference
  // consumes the sequence row by row in step with the effect.
  RuntimeRandom random;
  for (int y = 0; y < H; ++y) {
    std::vector<int> draws;
    for (int i = 0; i < W * P; ++i) draws.push_back(random.next() / 128);
    for (int x = 0; x < W; ++x) {
      std::uint8_t colour[3];
      for (int c = 0; c < P; ++c) {
        int sum = 0;
        // The mean is taken over the s x s window at the square's top-left pixel, so every pixel
        // of a square shares one colour.
        for (int v : windowOf(channels[c], s, x - x % s, y - y % s)) sum += v;
        colour[c] = static_cast<std::uint8_t>(sum / (s * s));
      }
      // In RGB the colour becomes H, S, V in place, so colour[P - 1] is the value in both modes.
      if (P == 3) rgbToHsv(colour, 1);
      for (int c = 0; c < P; ++c) colours.at(x, y, c) = colour[c];
      const int a = std::clamp(colour[P - 1] + (draws[x] - 128) / 5, 0, 255);
      const int g = isJoint(x, y, W, H, s, j) ? 0 : 255;
      // Off a joint this is a + a(255 - a) / 255, which raises mid values. On a joint only a(255 -
      // a) / 255 is left, so 255 sinks to 0. For a = 100 these give 160 and 60, as in
      // ShadeByJoints below.
      value.at(x, y) = (g * a + a * (255 - a)) / 255;
    }
  }
  // Two t x t means, then rank m x m of an m x m window, which is its maximum.
  const Plane widened = rankOf(meanOf(meanOf(value, t), t), m, m * m);
  const Plane shaded = lit ? litFromTopRight(widened, relief) : widened;
  if (P == 1) return greyImage(shaded);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      colours.at(x, y, 2) = static_cast<std::uint8_t>(shaded.at(x, y));
      // The shaded value replaces V before converting back, so hue and saturation stay those of
      // the square.
      hsvToRgb(&colours.at(x, y), 1);
    }
  }
  return colours;
}

Image runQuorn(const Image& source, int squareSize, int relief) {
  // The square size and relief go in as the first two sliders.
  return runEffect(quornEffect, source, squareSize, relief, 0x000000, 0xFFFFFF);
}

struct ReferenceCase {
  const char* name;
  int planes, width, height, squareSize, relief;
  bool flat;
};

// Names each case in test output by its name field.
void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class QuornAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(QuornAgainstReference, MatchesThePlainReference) {
  const ReferenceCase& c = GetParam();
  const Image source = c.flat ? flatImage(c.width, c.height, c.planes, 140) : testImage(c.width, c.height, c.planes, 11);
  EXPECT_EQ(runQuorn(source, c.squareSize, c.relief).pixels, expectedQuorn(source, c.squareSize, c.relief).pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuornAgainstReference,
    ::testing::Values(ReferenceCase{"GreyDefaults", 1, 41, 37, 4, 8, false},
                      ReferenceCase{"RgbDefaults", 3, 41, 37, 4, 8, false},
                      ReferenceCase{"GreySmallestSquaresNoRelief", 1, 33, 26, 0, 0, false},
                      ReferenceCase{"RgbLargestSquaresSteepestRelief", 3, 52, 47, 10, 25, false},
                      ReferenceCase{"RgbEvenWindows", 3, 30, 29, 1, 3, false},
                      ReferenceCase{"GreyEvenSquaresEvenMaximum", 1, 35, 31, 7, 14, false},
                      ReferenceCase{"GreyEightByEightLargestSquares", 1, 8, 8, 10, 8, false},
                      ReferenceCase{"RgbEightByEight", 3, 8, 8, 4, 20, false},
                      ReferenceCase{"GreyFlat", 1, 30, 20, 4, 8, true},
                      ReferenceCase{"RgbFlat", 3, 30, 20, 6, 11, true}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<int> jointColumns(int W, int y, int H, int side, int joint) {
  // Filled with 77 so that any pixel jointRow leaves unwritten fails the check below.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(W), 77);
  jointRow(mask.data(), y, W, H, side, joint);
  std::vector<int> columns;
  for (int x = 0; x < W; ++x) {
    EXPECT_TRUE(mask[x] == 0 || mask[x] == 255);
    if (mask[x] == 0) columns.push_back(x);
  }
  return columns;
}

TEST(QuornJoints, SquareSize0HasTwoPixelJointsEveryFivePixels) {
  // s = 5, j = 2, in a 23 x 23 rectangle: none within 2 pixels of the border.
  const std::vector<int> vertical{5, 6, 10, 11, 15, 16, 20};
  EXPECT_EQ(jointColumns(23, 0, 23, 5, 2), vertical);
  EXPECT_EQ(jointColumns(23, 7, 23, 5, 2), vertical);
  // Rows inside a horizontal band are joint across the whole width.
  for (int y : {5, 6, 10, 11, 15, 16, 20}) EXPECT_EQ(jointColumns(23, y, 23, 5, 2).size(), 23u) << y;
  // Rows within j of the top or bottom have no horizontal joint and keep only the vertical
  // columns.
  for (int y : {0, 1, 21, 22}) EXPECT_EQ(jointColumns(23, y, 23, 5, 2), vertical) << y;
}

TEST(QuornJoints, SquareSize10HasFourPixelJointsEveryFifteenPixels) {
  // s = 15, j = 4, in a 40 x 34 rectangle.
  const std::vector<int> vertical{15, 16, 17, 18, 30, 31, 32, 33};
  EXPECT_EQ(jointColumns(40, 0, 34, 15, 4), vertical);
  for (int y : {15, 16, 17, 18}) EXPECT_EQ(jointColumns(40, y, 34, 15, 4).size(), 40u) << y;
  // Row 30 starts a band but lies within 4 rows of the bottom.
  for (int y : {0, 3, 14, 19, 29, 30, 33}) EXPECT_EQ(jointColumns(40, y, 34, 15, 4), vertical) << y;
}

TEST(QuornJoints, NoVerticalJointsInARectangleNarrowerThan2jPlus1) {
  // x >= j and x < width - j leave no column: [2, 2), [4, 4) and [4, 3). Width 8 with s = 5 leaves
  // [2, 6), where only column 5 has x % 5 < 2.
  EXPECT_TRUE(jointColumns(4, 0, 30, 5, 2).empty());
  EXPECT_TRUE(jointColumns(8, 3, 30, 6, 4).empty());
  EXPECT_TRUE(jointColumns(7, 3, 30, 15, 4).empty());
  EXPECT_EQ(jointColumns(8, 3, 30, 5, 2), std::vector<int>{5});
}

TEST(QuornTiles, EveryPixelTakesTheColourOfItsSquaresFirstPixel) {
  const std::uint8_t means[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  std::uint8_t colours[21];
  // Pixel x takes the three means stored at its square's first pixel, x - x % 3.
  squareColours(means, colours, 7, 3, 3);  // squares at pixels 0, 3 and 6
  const std::uint8_t expected[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 10, 11, 12, 10, 11, 12, 10, 11, 12, 19, 20, 21};
  EXPECT_EQ(std::memcmp(colours, expected, sizeof expected), 0);
}

TEST(QuornTiles, ShadingRaisesSquaresAndSinksJoints) {
  std::uint8_t values[] = {0, 100, 255, 0, 100, 255, 128};
  const std::uint8_t mask[] = {255, 255, 255, 0, 0, 0, 255};
  shadeByJoints(values, mask, 7);
  const std::uint8_t expected[] = {0, 160, 255, 0, 60, 0, 191};  // 100 x 410 / 255, 100 x 155 / 255, 128 x 382 / 255
  EXPECT_EQ(std::memcmp(values, expected, sizeof expected), 0);
}

// Relief 0 must equal the reference with lighting skipped. Relief 1 must differ, which shows the
// lighting step already acts at 1.
TEST(Quorn, ReliefZeroLeavesTheWidenedValueUnchanged) {
  for (int planes : {1, 3}) {
    const Image source = testImage(36, 30, planes, 2);
    EXPECT_EQ(runQuorn(source, 3, 0).pixels, expectedQuorn(source, 3, 0, false).pixels);
    EXPECT_NE(runQuorn(source, 3, 1).pixels, expectedQuorn(source, 3, 1, false).pixels);
  }
}

TEST(Quorn, OutputTrailsTheInputAndEveryRowIsWrittenOnce) {
  struct Case {
    int squareSize, lag;  // s / 2 + 2 (t / 2) + m / 2 + 1
  } cases[] = {{0, 2 + 0 + 1 + 1}, {4, 4 + 2 + 2 + 1}, {10, 7 + 4 + 4 + 1}};
  for (const Case& c : cases) {
    const int height = 34;
    const RowTiming timing = timeRows(quornEffect, testImage(20, height, 3, 3), c.squareSize, 8);
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + c.lag);
    EXPECT_EQ(timing.rows, rows) << "square size " << c.squareSize;
    EXPECT_EQ(timing.calls, calls) << "square size " << c.squareSize;
  }
}

TEST(Quorn, ASecondRunInTheSameProcessHasOtherJitter) {
  // The image is flat, so any difference between the runs can come only from the jitter. The
  // generator's state must carry over from one run to the next.
  const Image source = flatImage(30, 30, 1, 128);
  TestHost host(entryOf(quornEffect), source);
  ASSERT_EQ(host.runRepeat(), 0);
  const Image first = host.image;
  ASSERT_EQ(host.runRepeat(), 0);
  EXPECT_NE(host.image.pixels, first.pixels);
}

TEST(Quorn, RunsOnEightPixelsAndRefusesSeven) {
  // The third value is both the expected result and the number of messages: 0 for 8 x 8, and 1
  // when either side is 7.
  for (auto [width, height, result] : {std::tuple{8, 8, 0}, std::tuple{7, 20, 1}, std::tuple{20, 7, 1}}) {
    TestHost host(entryOf(quornEffect), testImage(width, height, 3, 1));
    EXPECT_EQ(host.runRepeat(), result) << width << " x " << height;
    EXPECT_EQ(host.messages.size(), static_cast<std::size_t>(result));
  }
}

TEST(Quorn, AllocationFailuresInStartGiveOutOfMemoryAndFreeEverything) {
  for (int planes : {1, 3}) {
    const auto failed = failEachStartAllocation([&] {
      auto host = std::make_unique<TestHost>(entryOf(quornEffect), testImage(30, 30, planes, 1));
      host->createParameters().slider1 = 4;
      host->parameters()->slider2 = 8;
      return host;
    });
    // Each failed start allocation must end in out of memory.
    expectEachOutOfMemory(failed);
    EXPECT_GE(failed.size(), 30u);  // 9 + 3 + 3 + 5 + 3 window rows, 5 delay rows and six lines
  }
}

}  // namespace
}  // namespace tessary::testkit
