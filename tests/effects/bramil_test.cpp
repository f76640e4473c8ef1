// Bramil through the host protocol, against a plain whole-image reference:
// the brightness (grey, or the largest channel) replaced one to three times
// by the most frequent value of its c x c window, for RGB put as the HSV value
// of the c x c mean colour, then the five-point smoothing; borders mirrored.
#include <gtest/gtest.h>

#include <array>

#include "effects/bramil/bramil.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

struct Setting {
  int size, detail, softness;
};

// The most frequent value of each window, the lowest on a tie.
Plane modeOf(const Plane& p, int side) {
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      std::array<int, 256> counts{};
      for (int v : windowOf(p, side, x, y)) ++counts[v];
      out.at(x, y) = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    }
  }
  return out;
}

Plane channelOf(const Image& image, int c) {
  Plane p(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) p.at(x, y) = image.at(x, y, c);
  }
  return p;
}

// RGB to H, S, V: hue in 43 steps per sextant, ties to the earlier channel.
std::array<int, 3> hsvOf(int R, int G, int B) {
  int max = R, min = R, sector = 0;
  if (G > max) {
    max = G, sector = 1;
  } else {
    min = G;
  }
  if (B > max) {
    max = B, sector = 2;
  } else if (B < min) {
    min = B;
  }
  const int delta = max - min;
  if (delta == 0) return {0, 0, max};
  int H = sector == 0 ? 43 * (G - B) / delta : sector == 1 ? 43 * (2 * delta + B - R) / delta
                                                           : 43 * (4 * delta + R - G) / delta;
  if (H < 0) H += 255;
  return {H & 0xFF, 255 * delta / max, max};
}

std::array<int, 3> rgbOf(int H, int S, int V) {
  if (S == 0) return {V, V, V};
  const int h = H == 255 ? 0 : H, sector = 6 * h / 255, f = 6 * h % 255;
  const int p = (255 - S) * V / 255, q = (255 - S * f / 255) * V / 255, t = (255 - (255 - f) * S / 255) * V / 255;
  switch (sector) {
    case 0: return {V, t, p};
    case 1: return {q, V, p};
    case 2: return {p, V, t};
    case 3: return {p, q, V};
    case 4: return {t, p, V};
    default: return {V, p, q};
  }
}

Image smoothed(const Image& image, int a) {
  Image out(image.width, image.height, image.planes);
  auto at = [&](int x, int y, int c) { return image.at(mirror(x, image.width), mirror(y, image.height), c); };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < image.planes; ++c) {
        const int sum = at(x, y - 1, c) + at(x, y + 1, c) + at(x - 1, y, c) + at(x + 1, y, c) + a * at(x, y, c);
        out.at(x, y, c) = static_cast<std::uint8_t>(sum / (a + 4));
      }
    }
  }
  return out;
}

Image expectedBramil(const Image& source, const Setting& s) {
  Plane brightness(source.width, source.height);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      int v = 0;
      for (int c = 0; c < source.planes; ++c) v = std::max<int>(v, source.at(x, y, c));
      brightness.at(x, y) = v;
    }
  }
  for (int pass = 0; pass < 4 - s.detail; ++pass) brightness = modeOf(brightness, s.size);
  Image out(source.width, source.height, source.planes);
  if (source.planes == 1) {
    out = greyImage(brightness);
  } else {
    const Plane r = meanOf(channelOf(source, 0), s.size), g = meanOf(channelOf(source, 1), s.size),
                b = meanOf(channelOf(source, 2), s.size);
    for (int y = 0; y < source.height; ++y) {
      for (int x = 0; x < source.width; ++x) {
        const std::array<int, 3> hsv = hsvOf(r.at(x, y), g.at(x, y), b.at(x, y));
        const std::array<int, 3> rgb = rgbOf(hsv[0], hsv[1], brightness.at(x, y));
        for (int c = 0; c < 3; ++c) out.at(x, y, c) = static_cast<std::uint8_t>(rgb[c]);
      }
    }
  }
  return s.softness == 0 ? out : smoothed(out, 11 - s.softness);
}

std::unique_ptr<TestHost> bramilHost(const Image& source, const Setting& s) {
  auto host = std::make_unique<TestHost>(entryOf(bramilEffect), source);
  EffectParameters& parameters = host->createParameters();
  parameters.slider1 = static_cast<std::int16_t>(s.size);
  parameters.slider2 = static_cast<std::int16_t>(s.detail);
  parameters.slider3 = static_cast<std::int16_t>(s.softness);
  return host;
}

Image runBramil(const Image& source, const Setting& s) {
  auto host = bramilHost(source, s);
  EXPECT_EQ(host->runRepeat(), 0);
  return host->image;
}

TEST(Bramil, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(45, 34, planes, 3);
    for (const Setting& s : {Setting{25, 3, 0}, Setting{5, 1, 0}, Setting{4, 2, 3}, Setting{1, 1, 10},
                             Setting{2, 3, 1}, Setting{9, 1, 7}, Setting{50, 2, 10}, Setting{26, 1, 0}}) {
      EXPECT_EQ(runBramil(source, s).pixels, expectedBramil(source, s).pixels)
          << "planes " << planes << ", size " << s.size << ", detail " << s.detail << ", softness " << s.softness;
    }
  }
}

TEST(Bramil, FlatImagesAreUnchanged) {
  EXPECT_EQ(runBramil(flatImage(30, 30, 1, 77), {25, 1, 10}).pixels, flatImage(30, 30, 1, 77).pixels);
  // A grey colour survives the trip through HSV exactly.
  EXPECT_EQ(runBramil(colourImage(30, 30, 0x808080), {7, 2, 4}).pixels, colourImage(30, 30, 0x808080).pixels);
}

Image checkerboard(int size) {
  Image image(size, size, 1);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) image.at(x, y) = (x + y) % 2 == 0 ? 255 : 0;
  }
  return image;
}

// In a 3 x 3 window the centre's value fills five places; a 2 x 2 window
// holds two of each and the tie goes to black.
TEST(Bramil, OnePixelCheckerboardKeepsAtSize3AndTurnsBlackAtSize2) {
  const Image board = checkerboard(30);
  EXPECT_EQ(runBramil(board, {3, 3, 0}).pixels, board.pixels);
  EXPECT_EQ(runBramil(board, {2, 3, 0}).pixels, flatImage(30, 30, 1, 0).pixels);
}

TEST(Bramil, StrokeSize1ChangesOnlyWhatTheSmoothingAndTheColourTripChange) {
  const Image grey = testImage(30, 28, 1, 5);
  EXPECT_EQ(runBramil(grey, {1, 1, 0}).pixels, grey.pixels);
  // Softness 10: centre weight 1, the plain mean of the five points.
  Image dot = flatImage(30, 28, 1, 0);
  dot.at(10, 10) = 255;
  const Image soft = runBramil(dot, {1, 2, 10});
  EXPECT_EQ(soft.at(10, 10), 51);
  EXPECT_EQ(soft.at(9, 10), 51);
  EXPECT_EQ(soft.at(10, 11), 51);
  EXPECT_EQ(soft.at(11, 11), 0);
  // RGB: each colour through HSV with V = max(R, G, B), back up to rounding.
  const Image rgb = testImage(30, 28, 3, 5);
  const Image out = runBramil(rgb, {1, 3, 0});
  for (std::size_t i = 0; i < rgb.pixels.size(); ++i) EXPECT_NEAR(out.pixels[i], rgb.pixels[i], 6) << i;
  EXPECT_EQ(out.pixels, expectedBramil(rgb, {1, 3, 0}).pixels);
}

// Each mode pass trails by floor(c / 2) rows, the smoothing by one more.
TEST(Bramil, OutputTrailsTheInputByTheWindowsAndEveryRowIsWrittenOnce) {
  for (const Setting& s : {Setting{25, 3, 0}, Setting{4, 1, 0}, Setting{7, 2, 5}, Setting{1, 1, 1}}) {
    const int height = 30;
    auto host = bramilHost(testImage(28, height, 3, 3), s);
    ASSERT_EQ(host->call(selectorPrepare), 0);
    ASSERT_EQ(host->call(selectorStart), 0);
    const int lag = (4 - s.detail) * (s.size / 2) + (s.softness > 0 ? 1 : 0);
    std::vector<int> calls;
    for (int call = 0; (!isEmpty(host->record.inRect) || !isEmpty(host->record.outRect)) && call < 200; ++call) {
      const std::size_t before = host->writtenRows.size();
      ASSERT_EQ(host->call(selectorContinue), 0);
      if (host->writtenRows.size() > before) calls.push_back(call);
    }
    host->call(selectorFinish);
    std::vector<int> rows, expectedCalls;
    for (int y = 0; y < height; ++y) rows.push_back(y), expectedCalls.push_back(y + lag);
    EXPECT_EQ(host->writtenRows, rows) << "size " << s.size;
    EXPECT_EQ(calls, expectedCalls) << "size " << s.size;
  }
}

TEST(Bramil, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(30, 28, 3, 4);
  EXPECT_EQ(runBramil(source, {0, 0, -1}).pixels, expectedBramil(source, {1, 1, 0}).pixels);
  EXPECT_EQ(runBramil(source, {60, 4, 11}).pixels, expectedBramil(source, {50, 3, 10}).pixels);
}

TEST(Bramil, AbortStopsTheRunAndFreesEverything) {
  const int base = platform::test::liveBlockCount();
  {
    auto host = bramilHost(testImage(40, 40, 3, 1), {9, 1, 3});
    host->abortAfterCalls = 15;
    EXPECT_EQ(host->runRepeat(), 1);
    EXPECT_EQ(host->continueCalls, 15);
    EXPECT_TRUE(host->messages.empty());
  }
  EXPECT_EQ(platform::test::liveBlockCount(), base);
}

TEST(Bramil, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  for (int planes : {1, 3}) {
    const auto failed = failEachStartAllocation([&] { return bramilHost(testImage(30, 30, planes, 1), {6, 1, 2}); });
    expectEachOutOfMemory(failed);
    // Work rows, three mode rings and the smoothing ring; RGB also the
    // colour ring and two delays.
    EXPECT_EQ(failed.size(), static_cast<std::size_t>(6 + 3 * 6 + 3 + (planes == 3 ? 6 + 3 + 3 : 0)));
  }
}

}  // namespace
}  // namespace tessary::testkit
