// Tindle through the host protocol, against a plain whole-image reference:
// grey below the threshold becomes 178, the rest 255; random speckle is
// mixed in with weight Graininess / 100 and the result lit from the top
// right; RGB images take the hue and saturation of the foreground colour
// (dark) or the background colour (light).
#include <gtest/gtest.h>

#include <set>

#include "effects/tindle/tindle.h"
#include "imageops/colour.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"
#include "tests/effects/relief_reference.h"

namespace tessary::testkit {
namespace {

// The two host colours differ in every channel; in RGB a pixel whose grey falls below the
// threshold takes the hue and saturation of `foreground`, every other pixel those of `background`.
constexpr std::uint32_t foreground = 0x203A8C, background = 0xC86432;

// The three fields go to slider1, slider2 and slider3 in that order, as runTindle stores them.
struct Setting {
  int balance, graininess, relief;
};

// (51 B - 1) / 10, that is B x 5.1 rounded down but for whole products, which
// the single-precision 5.1 leaves one short.
int thresholdOf(int balance) { return balance == 0 ? 0 : (51 * balance - 1) / 10; }

// With `lit` false the relief step is left out.
Image expectedTindle(const Image& source, const Setting& s, bool lit = true) {
  const Plane grey = greyOf(source);
  const int threshold = thresholdOf(s.balance);
  // The product is formed in single precision and only then widened, so the reference rounds the
  // same way the float weight does.
  const double weight = static_cast<float>(s.graininess) * 0.01f;
  // Rounds half up. For example, with graininess 10 and sheet 178, taken(178) = trunc(17.8 + 0.5)
  // = 18.
  auto taken = [weight](int v) { return static_cast<int>(v * weight + 0.5); };
  // One draw is made for each pixel, rows from the top and left to right within a row, so the
  // reference consumes the generator in that same order.
  RuntimeRandom random;
  Plane value(grey.width, grey.height);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      // The comparison is strict, so balance 0 (threshold 0) leaves every pixel on the 255 sheet.
      const int sheet = grey.at(x, y) < threshold ? 178 : 255;
      const int speckle = random.next() / 128;
      // The sheet loses its weighted share and gains the speckle's. With graininess 0 both shares
      // are 0 and the value is exactly 178 or 255, which the Graininess0 test relies on.
      value.at(x, y) = sheet - taken(sheet) + taken(speckle);
    }
  }
  const Plane shaded = lit ? litFromTopRight(value, s.relief) : value;
  if (source.planes == 1) return greyImage(shaded);
  Image out(source.width, source.height, 3);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      // The same dark test on the source's grey picks the colour. The bytes are unpacked as R, G,
      // B by shifts of 16, 8 and 0.
      const std::uint32_t colour = grey.at(x, y) < threshold ? foreground : background;
      std::uint8_t* pixel = &out.at(x, y);
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(colour >> (16 - 8 * c));
      // In place, the pixel becomes HSV; channel 2 (the value) is replaced by the shaded plane and
      // converted back, so only hue and saturation come from the colour.
      rgbToHsv(pixel, 1);
      pixel[2] = static_cast<std::uint8_t>(shaded.at(x, y));
      hsvToRgb(pixel, 1);
    }
  }
  return out;
}

Image runTindle(const Image& source, const Setting& s) {
  TestHost host(entryOf(tindleEffect), source);
  EffectParameters& parameters = host.createParameters();
  parameters.slider1 = static_cast<std::int16_t>(s.balance);
  parameters.slider2 = static_cast<std::int16_t>(s.graininess);
  parameters.slider3 = static_cast<std::int16_t>(s.relief);
  // The colours must be set before the run, because the RGB result takes its hue and saturation
  // from them.
  host.setColours(foreground, background);
  EXPECT_EQ(host.runRepeat(), 0);
  EXPECT_TRUE(host.messages.empty());
  return host.image;
}

TEST(Tindle, ThresholdIsBalanceTimesTheSinglePrecision5Point1) {
  // (51 × 25 − 1) / 10 = 1274 / 10 = 127, and (51 × 50 − 1) / 10 = 2549 / 10 = 254.
  EXPECT_EQ(thresholdOf(25), 127);
  EXPECT_EQ(thresholdOf(50), 254);
  EXPECT_EQ(thresholdOf(10), 50);  // 51 exactly in decimals
}

TEST(Tindle, MatchesThePlainReference) {
  // Balance 0, graininess 0, relief 0 and relief 1 each appear, so every edge case of the three
  // sliders meets the reference.
  const Setting settings[] = {{25, 10, 11}, {0, 10, 11}, {50, 20, 25}, {10, 0, 8},
                              {33, 7, 0},   {25, 20, 1}, {40, 3, 17}};
  for (int planes : {1, 3}) {
    // The 10 × 10 image is the smallest size the effect accepts, and the flat image puts every
    // pixel on the same side of any threshold.
    const Image sources[] = {testImage(43, 31, planes, 6), testImage(10, 10, planes, 6),
                             flatImage(20, 15, planes, 100)};
    for (const Image& source : sources) {
      for (const Setting& s : settings) {
        EXPECT_EQ(runTindle(source, s).pixels, expectedTindle(source, s).pixels)
            << "planes " << planes << ", " << source.width << " x " << source.height << ", balance " << s.balance
            << ", graininess " << s.graininess << ", relief " << s.relief;
      }
    }
  }
}

TEST(Tindle, Graininess0LeavesOnly178And255BeforeTheRelief) {
  for (int planes : {1, 3}) {
    const Image source = testImage(40, 30, planes, 2);
    const Image out = runTindle(source, {25, 0, 0});
    const Plane grey = greyOf(source);
    std::set<int> values;
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        std::uint8_t pixel[3];
        for (int c = 0; c < planes; ++c) pixel[c] = out.at(x, y, c);
        if (planes == 3) rgbToHsv(pixel, 1);
        // For grey the only channel is the value; for RGB, channel 2 after rgbToHsv is the value.
        const int value = pixel[planes - 1];
        // Balance 25 gives threshold 127, and with graininess 0 and relief 0 the value is the
        // sheet itself.
        ASSERT_EQ(value, grey.at(x, y) < 127 ? 178 : 255) << x << ", " << y;
        values.insert(value);
      }
    }
    EXPECT_EQ(values, (std::set<int>{178, 255}));
  }
}

TEST(Tindle, ReliefZeroLeavesThePreparedValue) {
  for (int planes : {1, 3}) {
    const Image source = testImage(40, 30, planes, 4);
    EXPECT_EQ(runTindle(source, {25, 10, 0}).pixels, expectedTindle(source, {25, 10, 0}, false).pixels);
    // Relief 1 must already change the image, so the lighting acts from its first step.
    EXPECT_NE(runTindle(source, {25, 10, 1}).pixels, expectedTindle(source, {25, 10, 1}, false).pixels);
  }
}

TEST(Tindle, ImageBalance0LeavesNoPixelDark) {
  // Grey: a flat white sheet whatever the image.
  const Image grey = runTindle(testImage(30, 20, 1, 1), {0, 0, 25});
  EXPECT_EQ(grey.pixels, flatImage(30, 20, 1, 255).pixels);
  // RGB: the background's hue 14 and saturation 191 at value 255 everywhere.
  const Image rgb = runTindle(testImage(30, 20, 3, 1), {0, 0, 25});
  EXPECT_EQ(rgb.pixels, colourImage(30, 20, 0xFF7F40).pixels);
}

TEST(Tindle, ImageBalance50CountsOnlyMeans254And255AsLight) {
  Image source(12, 12, 3);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      // Means 253 (253, 253, 253), 254 (255, 255, 252) and 255.
      const std::uint8_t blue = x % 3 == 0 ? 253 : x % 3 == 1 ? 252 : 255;
      source.at(x, y, 0) = source.at(x, y, 1) = static_cast<std::uint8_t>(x % 3 == 0 ? 253 : 255);
      source.at(x, y, 2) = blue;
    }
  }
  // At balance 50 the threshold is 254, so only the columns with x % 3 == 0 (mean 253) count as
  // dark.
  const Image out = runTindle(source, {50, 0, 0});
  for (int x = 0; x < 12; ++x) {
    std::uint8_t pixel[3] = {out.at(x, 5, 0), out.at(x, 5, 1), out.at(x, 5, 2)};
    rgbToHsv(pixel, 1);
    EXPECT_EQ(pixel[2], x % 3 == 0 ? 178 : 255) << x;
  }
  EXPECT_EQ(out.pixels, expectedTindle(source, {50, 0, 0}).pixels);
}

TEST(Tindle, RefusesEqualColoursOnGreyAndRgb) {
  expectEqualColoursRefused(tindleEffect, 0x808080);
}

TEST(Tindle, RunsOnTenPixelsAndRefusesNine) {
  // A width or height of 9 fails the run with result 1 and exactly one message; 10 × 10 succeeds
  // with no message.
  for (auto [width, height, result] : {std::tuple{10, 10, 0}, std::tuple{9, 20, 1}, std::tuple{20, 9, 1}}) {
    TestHost host(entryOf(tindleEffect), testImage(width, height, 1, 1));
    EXPECT_EQ(host.runRepeat(), result) << width << " x " << height;
    EXPECT_EQ(host.messages.size(), static_cast<std::size_t>(result));
  }
}

TEST(Tindle, OutputTrailsTheInputByOneRowAndEveryRowIsWrittenOnce) {
  for (int planes : {1, 3}) {
    const int height = 25;
    const RowTiming timing = timeRows(tindleEffect, testImage(14, height, planes, 3), 25, 10);
    std::vector<int> rows, calls;
    // Row y must be written by continue call y + 1, one call behind its input.
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + 1);
    EXPECT_EQ(timing.rows, rows);
    EXPECT_EQ(timing.calls, calls);
  }
}

TEST(Tindle, TheSpeckleDiffersFromRunToRun) {
  TestHost host(entryOf(tindleEffect), flatImage(30, 30, 1, 200));
  ASSERT_EQ(host.runRepeat(), 0);
  const Image first = host.image;
  // A second run on the same host must not repeat the first run's speckle.
  ASSERT_EQ(host.runRepeat(), 0);
  EXPECT_NE(host.image.pixels, first.pixels);
}

TEST(Tindle, AllocationFailuresInStartGiveOutOfMemoryAndFreeEverything) {
  for (int planes : {1, 3}) {
    const auto failed = failEachStartAllocation([&] {
      auto host = std::make_unique<TestHost>(entryOf(tindleEffect), testImage(20, 20, planes, 1));
      host->createParameters().slider1 = 25;
      return host;
    });
    expectEachOutOfMemory(failed);
    EXPECT_EQ(failed.size(), 9u);  // the delay row, three window rows and five lines fail in turn
  }
}

}  // namespace
}  // namespace tessary::testkit
