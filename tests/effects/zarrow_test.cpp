// Zarrow through the host protocol, against a plain whole-image reference:
// both diagonal rank filters, the blurred threshold mask that mixes them,
// and the table sharpening, each computed pixel by pixel from the image.
#include <gtest/gtest.h>

#include "effects/zarrow/zarrow.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/band_reference.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

// The lower median of the L x 2 band.
Plane strokesOf(const Plane& p, int L, int direction) { return bandRankOf(p, L, 2, direction, L); }

// The 3 x 3 mean of brightness thresholded at trunc(balance x 2.55).
Plane maskOf(const Image& source, int balance) {
  const int threshold = static_cast<int>(double{2.55f} * balance);
  return meanOf(greyOf(source).map([threshold](int v) { return v < threshold ? 0 : 255; }), 3);
}

// out = clamp(c + t[4c] - t[up + down + left + right]), t[i] = trunc(i S / 4 + 0.5).
Plane sharpened(const Plane& p, int sharpness) {
  auto t = [sharpness](int i) { return static_cast<int>(i * sharpness * 0.25 + 0.5); };
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int c = p.at(x, y);
      const int around = p.mirrored(x - 1, y) + p.mirrored(x + 1, y) + p.mirrored(x, y - 1) + p.mirrored(x, y + 1);
      out.at(x, y) = std::clamp(c + t(4 * c) - t(around), 0, 255);
    }
  }
  return out;
}

struct Setting {
  int balance, length, sharpness;
};

// The falling strokes where the mask is light, the rising ones where it is
// dark, mixed in proportion between; then sharpened.
Image expectedZarrow(const Image& source, const Setting& s, bool sharpen = true) {
  const Plane mask = maskOf(source, s.balance);
  Image out(source.width, source.height, source.planes);
  for (int c = 0; c < source.planes; ++c) {
    const Plane channel = planeOf(source, c);
    const Plane rising = strokesOf(channel, s.length, bandRising), falling = strokesOf(channel, s.length, bandFalling);
    Plane mixed(source.width, source.height);
    for (std::size_t i = 0; i < mixed.values.size(); ++i) {
      const int m = mask.values[i];
      mixed.values[i] = (rising.values[i] * (255 - m) + falling.values[i] * m) / 255;
    }
    putPlane(sharpen ? sharpened(mixed, s.sharpness) : mixed, out, c);
  }
  return out;
}

TestHost& configure(TestHost& host, const Setting& s) {
  EffectParameters& parameters = host.createParameters();
  parameters.slider1 = static_cast<std::int16_t>(s.balance);
  parameters.slider2 = static_cast<std::int16_t>(s.length);
  parameters.slider3 = static_cast<std::int16_t>(s.sharpness);
  return host;
}

Image runZarrow(const Image& source, const Setting& s) {
  TestHost host(entryOf(zarrowEffect), source);
  EXPECT_EQ(configure(host, s).runRepeat(), 0);
  return host.image;
}

TEST(Zarrow, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(41, 34, planes, 11);
    for (const Setting& s : {Setting{50, 15, 3}, Setting{30, 3, 1}, Setting{60, 4, 10}, Setting{45, 9, 0},
                             Setting{55, 24, 6}, Setting{50, 50, 3}}) {
      EXPECT_EQ(runZarrow(source, s).pixels, expectedZarrow(source, s).pixels)
          << "planes " << planes << ", balance " << s.balance << ", length " << s.length << ", sharpness "
          << s.sharpness;
    }
  }
}

// At L = 50 on a 26-pixel area the band margin (26) is as wide as the row:
// the margins hold image pixels only, reflected again where one reflection
// does not reach.
TEST(Zarrow, MarginAsWideAsTheRowReflectsRepeatedly) {
  for (int planes : {1, 3}) {
    for (int height : {26, 31}) {
      const Image source = testImage(26, height, planes, 12);
      for (const Setting& s : {Setting{50, 50, 3}, Setting{40, 49, 2}}) {
        EXPECT_EQ(runZarrow(source, s).pixels, expectedZarrow(source, s).pixels)
            << "planes " << planes << ", height " << height << ", length " << s.length;
      }
    }
  }
}

TEST(Zarrow, FlatImageStaysFlat) {
  for (int planes : {1, 3}) {
    for (const Setting& s : {Setting{50, 15, 3}, Setting{0, 3, 10}, Setting{100, 50, 10}, Setting{49, 8, 7}}) {
      const Image source = planes == 1 ? flatImage(30, 27, 1, 137) : colourImage(30, 27, 0x3C8AD2);
      EXPECT_EQ(runZarrow(source, s).pixels, source.pixels) << "planes " << planes << ", length " << s.length;
    }
  }
}

TEST(Zarrow, SharpnessZeroLeavesTheMixtureUnsharpened) {
  for (int planes : {1, 3}) {
    const Image source = testImage(33, 29, planes, 13);
    const Setting s{50, 7, 0};
    EXPECT_EQ(runZarrow(source, s).pixels, expectedZarrow(source, s, false).pixels) << "planes " << planes;
  }
}

// Balance 0 makes every pixel light (all falling strokes); balance 100 puts
// the threshold at 254, so an image below it takes only the rising strokes.
TEST(Zarrow, BalanceExtremesTakeOneDirectionOnly) {
  const Image source = testImage(32, 30, 1, 14);
  Image darker = source;
  for (auto& v : darker.pixels) v = static_cast<std::uint8_t>(std::min<int>(v, 253));
  const Plane grey = greyOf(source), dark = greyOf(darker);
  EXPECT_EQ(runZarrow(source, {0, 11, 0}).pixels, greyImage(strokesOf(grey, 11, bandFalling)).pixels);
  EXPECT_EQ(runZarrow(darker, {100, 11, 0}).pixels, greyImage(strokesOf(dark, 11, bandRising)).pixels);
  EXPECT_EQ(static_cast<int>(double{2.55f} * 100), 254);
}

TEST(Zarrow, OutputTrailsTheInputByHalfTheBandPlusOneAndEveryRowIsWrittenOnce) {
  const int height = 40;
  for (int length : {3, 4, 15, 50}) {
    const RowTiming timing = timeRows(zarrowEffect, testImage(28, height, 3, 15), 50, length);
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + length / 2 + 1);
    EXPECT_EQ(timing.rows, rows) << "length " << length;
    EXPECT_EQ(timing.calls, calls) << "length " << length;
  }
}

TEST(Zarrow, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(30, 28, 1, 16);
  EXPECT_EQ(runZarrow(source, {-5, 2, -1}).pixels, expectedZarrow(source, {0, 3, 0}).pixels);
  EXPECT_EQ(runZarrow(source, {150, 70, 20}).pixels, expectedZarrow(source, {100, 50, 10}).pixels);
}

// The band's rows and the counters that place it are counted from the
// area's top row, wherever it lies in the image.
TEST(Zarrow, FiltersOnlyTheSelectedRectangle) {
  const Image source = testImage(60, 56, 3, 17);
  const Setting s{50, 12, 3};
  TestHost host(entryOf(zarrowEffect), source);
  configure(host, s).setRect(7, 11, 44, 50);
  ASSERT_EQ(host.runRepeat(), 0);
  Image cut(37, 39, 3);
  for (int y = 0; y < cut.height; ++y) std::copy_n(source.row(y + 11) + 7 * 3, 37 * 3, cut.row(y));
  const Image expected = expectedZarrow(cut, s);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const bool inside = x >= 7 && x < 44 && y >= 11 && y < 50;
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(host.image.at(x, y, c), inside ? expected.at(x - 7, y - 11, c) : source.at(x, y, c)) << x << "," << y;
      }
    }
  }
}

// bufferSpace = 2L(B + 2P(floor(L/2) + 1)) + 3(W + 3) + W(floor(L/2) - 1) + 8B + 6P.
TEST(Zarrow, DeclaresItsBuffers) {
  TestHost host(entryOf(zarrowEffect), testImage(30, 28, 3, 18));
  ASSERT_EQ(configure(host, {50, 15, 3}).call(selectorPrepare), 0);
  EXPECT_EQ(host.record.bufferSpace, 30 * (90 + 48) + 99 + 180 + 720 + 18);
}

TEST(Zarrow, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  for (int length : {3, 50}) {
    const auto failed = failEachStartAllocation([&] {
      auto host = std::make_unique<TestHost>(entryOf(zarrowEffect), testImage(30, 30, 3, 19));
      configure(*host, {50, length, 3});
      return host;
    });
    expectEachOutOfMemory(failed);
    // Two rings of L rows, 3 + 3 rows, the mask delay and 5 work rows.
    EXPECT_EQ(failed.size(), static_cast<std::size_t>(2 * length + 6 + length / 2 - 1 + 5)) << "length " << length;
  }
}

}  // namespace
}  // namespace tessary::testkit
