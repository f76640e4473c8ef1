// Dovrak through the host protocol, against a plain whole-image reference:
// toner = min(255, max(0, double blur - 3 x 3 mean) x Darkness).
#include <gtest/gtest.h>

#include "effects/dovrak/dovrak.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

// The same pair is handed to the effect and used by the RGB reference, so both sides map toner
// between identical colours.
constexpr std::uint32_t foreground = 0x1E3C5A, background = 0xF0E6C8;

// Builds the reference toner plane. The fine plane is a 3 x 3 mean of grey; the blur is a (2D +
// 1)-wide mean applied twice. Their difference is clamped at 0, multiplied by darkness and capped
// at 255. For example, blur 190 and fine 150 at darkness 8 give 40 x 8 = 320, which is capped to
// 255.
Plane tonerOf(const Image& source, int detail, int darkness) {
  const Plane grey = greyOf(source);
  const Plane fine = meanOf(grey, 3);
  const Plane blur = meanOf(meanOf(grey, 2 * detail + 1), 2 * detail + 1);
  Plane toner(grey.width, grey.height);
  for (std::size_t i = 0; i < toner.values.size(); ++i) {
    toner.values[i] = std::min(255, std::max(0, blur.values[i] - fine.values[i]) * darkness);
  }
  return toner;
}

// Grey output is 255 minus the toner, so more toner means darker pixels. RGB output places each
// pixel between foreground and background according to its toner value.
Image expectedDovrak(const Image& source, int detail, int darkness) {
  const Plane toner = tonerOf(source, detail, darkness);
  if (source.planes == 1) return greyImage(toner.map([](int m) { return 255 - m; }));
  return twoTone(toner, foreground, background);
}

Image runDovrak(const Image& source, int detail, int darkness) {
  return runEffect(dovrakEffect, source, detail, darkness, foreground, background);
}

struct Setting {
  int detail, darkness;
};

// Covers both slider ends (detail 1 and 24, darkness 1 and 50) on an odd-sized area, in grey and
// RGB.
TEST(Dovrak, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(47, 33, planes, 5);
    for (const Setting& s : {Setting{7, 8}, Setting{1, 1}, Setting{3, 50}, Setting{24, 20}, Setting{2, 5}}) {
      const Image out = runDovrak(source, s.detail, s.darkness);
      EXPECT_EQ(out.pixels, expectedDovrak(source, s.detail, s.darkness).pixels)
          << "planes " << planes << ", detail " << s.detail << ", darkness " << s.darkness;
    }
  }
}

// On a flat image every mean equals the pixel value, so the difference and the toner are 0. Grey
// output is then all 255 and RGB output is all background.
TEST(Dovrak, FlatImageIsBlank) {
  const Image grey = runDovrak(flatImage(30, 28, 1, 90), 7, 50);
  EXPECT_EQ(grey.pixels, flatImage(30, 28, 1, 255).pixels);
  const Image rgb = runDovrak(flatImage(30, 28, 3, 90), 7, 50);
  EXPECT_EQ(rgb.pixels, colourImage(30, 28, background).pixels);
}

TEST(Dovrak, ThinDarkLineGetsTonerOnlyAlongTheLine) {
  Image source = flatImage(40, 30, 1, 200);
  for (int y = 0; y < source.height; ++y) source.at(20, y) = 50;
  // At detail 7 the blur spans 15 columns twice. That spreads the line widely, but the difference
  // counts only where the blur exceeds the fine mean, and that happens only within the 3 x 3 reach
  // of the dark column.
  const Image out = runDovrak(source, 7, 8);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // The 3 x 3 mean carries the line one column to each side.
      if (std::abs(x - 20) <= 1) {
        EXPECT_LT(out.at(x, y), 255) << x << "," << y;
      } else {
        EXPECT_EQ(out.at(x, y), 255) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(out.at(20, 15), 0);  // (blur 190 - fine 150) x 8 saturates
}

// Detail 3 gives 7-wide means, matching the blur computed above. At darkness 50 a difference of 5
// gives 250 toner, hence 255 - 250 = 5; a difference of 6 gives 300, capped at 255, hence 0.
TEST(Dovrak, Darkness50SaturatesFromADifferenceOf6) {
  const Image source = testImage(40, 30, 1, 9);
  const Plane fine = meanOf(greyOf(source), 3);
  const Plane blur = meanOf(meanOf(greyOf(source), 7), 7);
  const Image out = runDovrak(source, 3, 50);
  int fives = 0, sixes = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int difference = blur.at(x, y) - fine.at(x, y);
      if (difference == 5) {
        ++fives;
        EXPECT_EQ(out.at(x, y), 5);  // 250 of toner
      } else if (difference >= 6) {
        ++sixes;
        EXPECT_EQ(out.at(x, y), 0);
      }
    }
  }
  EXPECT_GT(fives, 0);
  EXPECT_GT(sixes, 0);
}

// Output row y must appear in call y + 2D: 2 calls behind at detail 1 and 8 behind at detail 4,
// with rows 0 to 29 each written once and in order.
TEST(Dovrak, OutputTrailsTheInputBy2DCallsAndEveryRowIsWrittenOnce) {
  for (int detail : {1, 4}) {
    const int height = 30;
    const RowTiming timing = timeRows(dovrakEffect, testImage(27, height, 1, 3), detail, 8);
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + 2 * detail);
    EXPECT_EQ(timing.rows, rows);
    EXPECT_EQ(timing.calls, calls);  // the last in call height + 2D - 1
  }
}

// Stored values outside the ranges clamp to their ends: detail to 1..24 and darkness to 1..50.
TEST(Dovrak, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(30, 28, 1, 4);
  EXPECT_EQ(runDovrak(source, 0, 8).pixels, expectedDovrak(source, 1, 8).pixels);
  EXPECT_EQ(runDovrak(source, 30, 8).pixels, expectedDovrak(source, 24, 8).pixels);
  EXPECT_EQ(runDovrak(source, 7, 0).pixels, expectedDovrak(source, 7, 1).pixels);
  EXPECT_EQ(runDovrak(source, 7, 99).pixels, expectedDovrak(source, 7, 50).pixels);
}

}  // namespace
}  // namespace tessary::testkit
