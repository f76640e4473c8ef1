// Mirvel through the host protocol, against a plain whole-image reference:
// the median's value plus or minus its scaled spread.
#include <gtest/gtest.h>

#include "effects/mirvel/mirvel.h"
#include "imageops/colour.h"
#include "tests/effects/channel_reference.h"
#include "tests/effects/three_controls.h"

namespace tessary::testkit {
namespace {

// Builds the expected picture for the whole image at once. It takes the median over the smoothness
// window, then moves the value channel away from the median by the channel's spread times
// |brightness − 25| / 4. Below 25 it darkens, and from 25 up it lightens. Brightness 25 gives gain
// 0, so the result is the median itself.
Image expectedMirvel(const Image& source, int width, int brightness, int smoothness) {
  Image smoothed = medianOf(source, smoothness);
  if (smoothed.planes == 3) {
    // Colour rows are converted to HSV in place so that only their value channel is altered; grey
    // images skip both conversions.
    for (int y = 0; y < smoothed.height; ++y) rgbToHsv(smoothed.row(y), smoothed.width);
  }
  // For grey this is plane 0 and for HSV plane 2.
  const int V = smoothed.planes - 1;  // the value channel
  // Both value and spread are taken before the loop writes into smoothed, so every accent is
  // computed from unaltered values.
  const Plane value = channelOf(smoothed, V);
  // The spread window is one wider than the width control: width 2 gives a 3-pixel window.
  const Plane spread = spreadOf(value, width + 1);
  // Brightness 0 and 50 both give 6.25, 38 gives 3.25, and 25 gives 0.
  const double gain = std::abs(brightness - 25) / 4.0;
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      // Adding 0.5 before truncating rounds halves up: a spread of 10 at gain 6.25 is 62.5, which
      // gives 63. The cap keeps an accent within a byte.
      const int accent = std::min(static_cast<int>(spread.at(x, y) * gain + 0.5), 255);
      const int v = value.at(x, y);
      // Brightness 25 takes the adding branch, but its accent is 0.
      smoothed.at(x, y, V) = static_cast<std::uint8_t>(brightness < 25 ? std::max(v - accent, 0) : std::min(v + accent, 255));
    }
  }
  if (smoothed.planes == 3) {
    for (int y = 0; y < smoothed.height; ++y) hsvToRgb(smoothed.row(y), smoothed.width);
  }
  return smoothed;
}

Image runMirvel(const Image& source, int width, int brightness, int smoothness) {
  return runEffect(mirvelEffect, source, Controls{width, brightness, smoothness});
}

TEST(Mirvel, MatchesThePlainReference) {
  // The settings cover the ends of every control's range (width 1 and 14, brightness 0 and 50,
  // smoothness 1 and 15) and brightness just either side of 25.
  const Controls settings[] = {{2, 38, 5}, {1, 0, 1}, {14, 50, 15}, {3, 12, 2}, {4, 26, 4}, {7, 24, 3}, {6, 44, 8}};
  for (int planes : {1, 3}) {
    const Image source = testImage(41, 33, planes, 21);
    for (const Controls& s : settings) {
      EXPECT_EQ(runMirvel(source, s.value1, s.value2, s.value3).pixels,
                expectedMirvel(source, s.value1, s.value2, s.value3).pixels)
          << "planes " << planes << ", " << s.value1 << " " << s.value2 << " " << s.value3;
    }
  }
}

TEST(Mirvel, NeutralBrightnessGivesTheMedian) {
  const Image source = testImage(36, 30, 1, 22);
  // At brightness 25 the gain is 0, so the output equals the median for any smoothness.
  for (int s : {1, 4, 5}) EXPECT_EQ(runMirvel(source, 5, 25, s).pixels, medianOf(source, s).pixels) << "s " << s;
  // Smoothness 1: the image itself.
  EXPECT_EQ(runMirvel(source, 3, 25, 1).pixels, source.pixels);
}

TEST(Mirvel, FlatImageStaysFlat) {
  // A flat image has zero spread, so no accent is added even at full gain.
  EXPECT_EQ(runMirvel(flatImage(20, 20, 1, 77), 2, 50, 5).pixels, flatImage(20, 20, 1, 77).pixels);
  // Colour: the smoothed colour as it comes back from HSV.
  Image roundTrip = colourImage(20, 20, 0x4080C0);
  // The comma runs both conversions in one statement, so the expected colour carries whatever the
  // HSV round trip changes.
  for (int y = 0; y < 20; ++y) rgbToHsv(roundTrip.row(y), 20), hsvToRgb(roundTrip.row(y), 20);
  EXPECT_EQ(runMirvel(colourImage(20, 20, 0x4080C0), 9, 0, 3).pixels, roundTrip.pixels);
}

TEST(Mirvel, DarkAndLightAccentsAreSymmetric) {
  // Brightness 0 and 50 share the gain 6.25: the same accent taken away or
  // added, on a step from 100 to 110.
  Image source = flatImage(24, 20, 1, 100);
  for (int y = 0; y < 20; ++y) {
    for (int x = 12; x < 24; ++x) source.at(x, y) = 110;
  }
  // Width 2 with smoothness 1 means a 3-pixel spread window on the raw step, with no median first.
  const Image dark = runMirvel(source, 2, 0, 1), light = runMirvel(source, 2, 50, 1);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 24; ++x) {
      const int v = source.at(x, y);
      EXPECT_EQ(v - dark.at(x, y), light.at(x, y) - v) << x << "," << y;
      // The 3 x 3 window meets the step at columns 11 and 12: 10 x 6.25.
      EXPECT_EQ(light.at(x, y) - v, x == 11 || x == 12 ? 63 : 0) << x << "," << y;
    }
  }
}

TEST(Mirvel, SmallestImageTakesTheLargestWindows) {
  for (int planes : {1, 3}) {
    const Image source = testImage(8, 8, planes, 35);
    EXPECT_EQ(runMirvel(source, 14, 13, 15).pixels, expectedMirvel(source, 14, 13, 15).pixels) << "planes " << planes;
  }
}

TEST(Mirvel, EveryRowIsWrittenOnceAfterBothLags) {
  for (const Controls& s : {Controls{2, 38, 5}, Controls{1, 10, 1}, Controls{14, 40, 15}, Controls{5, 30, 4}}) {
    for (int planes : {1, 3}) {
      const Image source = testImage(20, 24, planes, 23);
      const RowTiming timing = timeRows(mirvelEffect, source, s);
      // The expected lag is half the smoothness plus half of width + 1, each rounded down. For
      // example, width 2 and smoothness 5 give 2 + 1 = 3.
      const RowTiming expected = steadyTiming(source.height, s.value3 / 2 + (s.value1 + 1) / 2);
      EXPECT_EQ(timing.rows, expected.rows);
      EXPECT_EQ(timing.calls, expected.calls) << s.value1 << " " << s.value3 << ", planes " << planes;
    }
  }
}

TEST(Mirvel, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(26, 22, 3, 24);
  // Stored values outside the ranges act as the nearest end: width 0 acts as 1, brightness 60 as
  // 50, smoothness 0 as 1; width 20 acts as 14, brightness −4 as 0, smoothness 19 as 15.
  EXPECT_EQ(runMirvel(source, 0, 60, 0).pixels, expectedMirvel(source, 1, 50, 1).pixels);
  EXPECT_EQ(runMirvel(source, 20, -4, 19).pixels, expectedMirvel(source, 14, 0, 15).pixels);
}

}  // namespace
}  // namespace tessary::testkit
