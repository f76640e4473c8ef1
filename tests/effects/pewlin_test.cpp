// Pewlin through the host protocol, against a plain whole-image reference.
#include <gtest/gtest.h>

#include "effects/pewlin/pewlin.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

constexpr std::uint32_t foreground = 0x204060, background = 0xFAF0E6;

// The threshold of each Light/Dark Balance, as tabled for the control.
int thresholdOf(int balance) {
  // Worked values: 0 gives 0, 1 gives 1, 2 gives 5, 11 gives 50, 12 gives 52, 25 gives 78, 46
  // gives 120. The last four balances jump to 125, 150, 200 and 255.
  if (balance < 2) return balance;
  if (balance < 12) return 5 * balance - 5;
  if (balance < 47) return 2 * balance + 28;
  return balance == 47 ? 125 : balance == 48 ? 150 : balance == 49 ? 200 : 255;
}

// Light (255) where the blur less eight times the darkness below it stays
// at or above the threshold.
Plane mapOf(const Image& source, int balance) {
  const Plane grey = greyOf(source);
  // The blur is two passes of an 11-pixel mean, which adds up to the 12 rows of lag timed below.
  const Plane blur = meanOf(meanOf(grey, 11), 11);
  const int t = thresholdOf(balance);
  Plane map(grey.width, grey.height);
  for (std::size_t i = 0; i < map.values.size(); ++i) {
    // Only pixels darker than their blur add contrast, eight times the difference and capped at
    // 255; lighter pixels add none.
    const int contrast = std::min(255, 8 * std::max(0, blur.values[i] - grey.values[i]));
    // On a flat image blur equals grey, so contrast is 0 and the pixel's own value is compared
    // with the threshold.
    map.values[i] = std::max(0, blur.values[i] - contrast) < t ? 0 : 255;
  }
  return map;
}

Image expectedPewlin(const Image& source, int balance, int smoothness) {
  // The map goes through rankOf with both arguments 5, then through two mean passes over the
  // smoothness window.
  const Plane rank = rankOf(mapOf(source, balance), 5, 5);
  const Plane smooth = meanOf(meanOf(rank, smoothness), smoothness);
  const Plane light = smooth.map([](int v) {
    // Tripled values below 224 go black. From 224 up they rise in steps of 8 to 255: 224 gives 7,
    // 240 gives 135.
    const int tripled = std::min(255, 3 * v);
    return tripled >= 224 ? 255 - 8 * (255 - tripled) : 0;
  });
  // Grey images get the light directly. Colour images invert it and pass it to twoTone with the
  // effect's colours, so all light becomes the background colour.
  if (source.planes == 1) return greyImage(light);
  return twoTone(light.map([](int v) { return 255 - v; }), foreground, background);
}

Image runPewlin(const Image& source, int balance, int smoothness) {
  return runEffect(pewlinEffect, source, balance, smoothness, foreground, background);
}

struct Setting {
  int balance, smoothness;
};

TEST(Pewlin, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(45, 31, planes, 8);
    for (const Setting& s : {Setting{25, 5}, Setting{25, 1}, Setting{12, 2}, Setting{47, 4}, Setting{3, 7},
                             Setting{40, 50}, Setting{50, 3}}) {
      EXPECT_EQ(runPewlin(source, s.balance, s.smoothness).pixels, expectedPewlin(source, s.balance, s.smoothness).pixels)
          << "planes " << planes << ", balance " << s.balance << ", smoothness " << s.smoothness;
    }
  }
}

TEST(Pewlin, BalanceZeroIsAllLight) {
  const Image grey = runPewlin(testImage(30, 28, 1, 2), 0, 5);
  EXPECT_EQ(grey.pixels, flatImage(30, 28, 1, 255).pixels);
  const Image rgb = runPewlin(testImage(30, 28, 3, 2), 0, 5);
  EXPECT_EQ(rgb.pixels, colourImage(30, 28, background).pixels);
}

TEST(Pewlin, UniformGreyIsAllLightOrAllDarkByItsValueAgainstTheThreshold) {
  struct Case {
    int balance, value, expected;
  };
  // Each pair sits on both sides of a threshold: balance 25 puts it at 78, 12 at 52, 50 at 255,
  // and 1 at 1.
  const std::vector<Case> cases{{25, 78, 255}, {25, 77, 0},  {12, 52, 255}, {12, 51, 0},
                                {50, 255, 255}, {50, 254, 0}, {1, 1, 255},   {1, 0, 0}};
  for (const Case& c : cases) {
    const Image out = runPewlin(flatImage(26, 26, 1, static_cast<std::uint8_t>(c.value)), c.balance, 5);
    EXPECT_EQ(out.pixels, flatImage(26, 26, 1, static_cast<std::uint8_t>(c.expected)).pixels)
        << "balance " << c.balance << ", value " << c.value;
  }
}

TEST(Pewlin, OutputRowYIsWrittenInCallYPlus12PlusTwiceHalfTheSmoothness) {
  for (int smoothness : {1, 2, 5}) {
    const int height = 29;
    const RowTiming timing = timeRows(pewlinEffect, testImage(26, height, 1, 6), 25, smoothness);
    std::vector<int> rows, calls;
    // The lag is 12 plus twice half the smoothness: smoothness 1 gives 12, 2 and 5 give 14.
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + 12 + 2 * (smoothness / 2));
    EXPECT_EQ(timing.rows, rows) << smoothness;
    EXPECT_EQ(timing.calls, calls) << smoothness;
  }
}

TEST(Pewlin, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(30, 28, 1, 4);
  // Balance −3 acts as 0 and smoothness 0 as 1; at the top, balance 80 and smoothness 70 act as
  // 50.
  EXPECT_EQ(runPewlin(source, -3, 0).pixels, expectedPewlin(source, 0, 1).pixels);
  EXPECT_EQ(runPewlin(source, 80, 70).pixels, expectedPewlin(source, 50, 50).pixels);
}

}  // namespace
}  // namespace tessary::testkit
