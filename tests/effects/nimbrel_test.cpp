// Nimbrel through the host protocol, against a plain whole-image reference:
// the amplified spread of the median, channel by channel.
#include <gtest/gtest.h>

#include "effects/nimbrel/nimbrel.h"
#include "tests/effects/channel_reference.h"
#include "tests/effects/three_controls.h"

namespace tessary::testkit {
namespace {

// Works on each channel separately, with no colour conversion. It takes the median, then the
// spread over width + 1, scaled by brightness / 2. Brightness 2 gives gain 1, 0 gives black, and
// 20 gives gain 10.
Image expectedNimbrel(const Image& source, int width, int brightness, int smoothness) {
  const double gain = brightness / 2.0;
  return eachChannel(medianOf(source, smoothness), [&](const Plane& p) {
    // The rounded product is capped at 255, because gain 10 on a spread above 25 would overflow a
    // byte.
    return spreadOf(p, width + 1).map([gain](int v) { return std::min(static_cast<int>(v * gain + 0.5), 255); });
  });
}

Image runNimbrel(const Image& source, int width, int brightness, int smoothness) {
  return runEffect(nimbrelEffect, source, Controls{width, brightness, smoothness});
}

TEST(Nimbrel, MatchesThePlainReference) {
  const Controls settings[] = {{2, 6, 5}, {1, 1, 1}, {14, 20, 15}, {3, 3, 2}, {4, 9, 4}, {7, 13, 3}, {6, 5, 8}};
  for (int planes : {1, 3}) {
    const Image source = testImage(41, 33, planes, 31);
    for (const Controls& s : settings) {
      EXPECT_EQ(runNimbrel(source, s.value1, s.value2, s.value3).pixels,
                expectedNimbrel(source, s.value1, s.value2, s.value3).pixels)
          << "planes " << planes << ", " << s.value1 << " " << s.value2 << " " << s.value3;
    }
  }
}

TEST(Nimbrel, NoBrightnessIsBlackAndTwoIsThePlainSpread) {
  for (int planes : {1, 3}) {
    const Image source = testImage(30, 25, planes, 32);
    // Gain 0 makes every pixel 0 on every plane, whatever the image.
    EXPECT_EQ(runNimbrel(source, 2, 0, 5).pixels, flatImage(30, 25, planes, 0).pixels);
    const Image spread = eachChannel(medianOf(source, 5), [](const Plane& p) { return spreadOf(p, 3); });
    // At gain 1, v + 0.5 truncates back to v, so the output is the plain spread of the median over
    // 3 pixels.
    EXPECT_EQ(runNimbrel(source, 2, 2, 5).pixels, spread.pixels);
  }
}

TEST(Nimbrel, FlatImageIsBlack) {
  // A uniform colour has zero spread in every channel, so even gain 10 leaves it black.
  EXPECT_EQ(runNimbrel(colourImage(20, 20, 0x4080C0), 5, 20, 3).pixels, flatImage(20, 20, 3, 0).pixels);
}

TEST(Nimbrel, AStepGivesABandOneNarrowerThanTheWindow) {
  // A step of 30 between columns 19 and 20; no smoothing.
  Image source = flatImage(40, 12, 1, 100);
  for (int y = 0; y < 12; ++y) {
    for (int x = 20; x < 40; ++x) source.at(x, y) = 130;
  }
  for (int w = 1; w <= 14; ++w) {
    // The step of 30 times gain 3 gives 90. Times gain 10 it gives 300, which is capped at 255.
    for (auto [brightness, value] : {std::pair{6, 90}, std::pair{20, 255}}) {  // gains 3 and 10 (clamped)
      const Image out = runNimbrel(source, w, brightness, 1);
      int band = 0;
      for (int x = 0; x < 40; ++x) {
        // Each column is either untouched by the step (0) or fully across it (value); no
        // intermediate level occurs.
        ASSERT_TRUE(out.at(x, 6) == 0 || out.at(x, 6) == value) << "w " << w << " at " << x;
        band += out.at(x, 6) == value;
        // The step is vertical, so every row must match the middle row.
        for (int y = 0; y < 12; ++y) ASSERT_EQ(out.at(x, y), out.at(x, 6)) << "w " << w << " at " << x << "," << y;
      }
      // A window of w + 1 columns straddles the step at w positions: w = 2 covers it at 2 columns.
      EXPECT_EQ(band, w) << "w " << w;  // c - 1
    }
  }
}

TEST(Nimbrel, SmallestImageTakesTheLargestWindows) {
  for (int planes : {1, 3}) {
    const Image source = testImage(8, 8, planes, 35);
    EXPECT_EQ(runNimbrel(source, 14, 13, 15).pixels, expectedNimbrel(source, 14, 13, 15).pixels) << "planes " << planes;
  }
}

TEST(Nimbrel, EveryRowIsWrittenOnceAfterBothLags) {
  for (const Controls& s : {Controls{2, 6, 5}, Controls{1, 10, 1}, Controls{14, 4, 15}, Controls{5, 3, 4}}) {
    for (int planes : {1, 3}) {
      const Image source = testImage(20, 24, planes, 33);
      const RowTiming timing = timeRows(nimbrelEffect, source, s);
      // Same lag as Mirvel: width 14 and smoothness 15 give 7 + 7 = 14.
      const RowTiming expected = steadyTiming(source.height, s.value3 / 2 + (s.value1 + 1) / 2);
      EXPECT_EQ(timing.rows, expected.rows);
      EXPECT_EQ(timing.calls, expected.calls) << s.value1 << " " << s.value3 << ", planes " << planes;
    }
  }
}

TEST(Nimbrel, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(26, 22, 3, 34);
  // Brightness 30 is stored above the top of its range and acts as 20, while width 0 and
  // smoothness 0 act as 1.
  EXPECT_EQ(runNimbrel(source, 0, 30, 0).pixels, expectedNimbrel(source, 1, 20, 1).pixels);
  EXPECT_EQ(runNimbrel(source, 20, -4, 19).pixels, expectedNimbrel(source, 14, 0, 15).pixels);
}

}  // namespace
}  // namespace tessary::testkit
