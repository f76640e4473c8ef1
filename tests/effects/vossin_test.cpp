// Vossin through the host protocol, against plain whole-image references
// that replay the runtime's generator from a freshly loaded library.
#include <gtest/gtest.h>

#include "effects/vossin/vossin.h"
#include "imageops/colour.h"
#include "tests/effects/channel_reference.h"
#include "tests/effects/three_controls.h"

namespace tessary::testkit {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum Grain { regular, soft, sprinkles, clumped, contrasty, enlarged, stippled, horizontal, vertical, speckle };

constexpr std::uint32_t foreground = 0x1E3C5A, background = 0xF0E6C8;

Image runVossin(const Image& source, int A, int grain, int Q) {
  return runEffect(vossinEffect, source, Controls{A, grain, Q}, foreground, background);
}

// The 32-bit Windows runtime's rand from its initial state.
struct Draws {
  std::uint32_t state = 1;
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
  int byte() { return next() / 128; }
};

int clampByte(int v) { return std::clamp(v, 0, 255); }

// The offset of random byte r at graininess A: (r - 128) times the float
// A x 0.01, truncated.
int offset(int A, int r) { return static_cast<int>(static_cast<double>(A * 0.01f) * (r - 128)); }

// The contrast curves the tests use, worked by hand from the line
// 128 + s (i - 256 t): slope 2 about 128 (mapped contrast 75, pivot 50) and
// about 64 (pivot 75).
int steepAbout128(int i) { return clampByte(2 * i - 128); }
int steepAbout64(int i) { return std::min(2 * i, 255); }

// Each pixel scaled so that its largest channel m becomes curve(m).
template <class Curve>
Image withContrast(Image image, Curve curve) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.planes == 1) {
        image.at(x, y) = static_cast<std::uint8_t>(curve(image.at(x, y)));
        continue;
      }
      const int m = std::max({image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2)});
      for (int c = 0; c < 3; ++c) {
        image.at(x, y, c) = static_cast<std::uint8_t>(m == 0 ? curve(0) : image.at(x, y, c) * curve(m) / m);
      }
    }
  }
  return image;
}

// Without grain and at the middle contrast the first three kinds change
// nothing; clumped grain leaves only its 5 x 5 median.
TEST(Vossin, NoGrainAndMiddleContrastLeaveTheImageUnchanged) {
  for (int planes : {1, 3}) {
    const Image source = testImage(37, 29, planes, 2);
    for (int grain : {regular, soft, sprinkles}) {
      EXPECT_EQ(runVossin(source, 0, grain, 50).pixels, source.pixels) << "grain " << grain << ", planes " << planes;
    }
    EXPECT_EQ(runVossin(source, 0, clumped, 50).pixels, rankEachChannel(source, 5, 13).pixels) << "planes " << planes;
  }
}

// Every byte, in row order, moved by the offset of the byte in `noise`.
Image offsetBy(Image image, const Image& noise, int A) {
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint8_t>(clampByte(image.pixels[i] + offset(A, noise.pixels[i])));
  }
  return image;
}

// Rows of random bytes, one draw per byte in row order.
Image noiseImage(Draws& draws, int width, int height, int planes) {
  Image noise(width, height, planes);
  for (auto& byte : noise.pixels) byte = static_cast<std::uint8_t>(draws.byte());
  return noise;
}


TEST(Vossin, ContrastCurveEndsAndMiddle) {
  // A grey ramp through kind Regular without grain.
  Image ramp(256, 8, 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 256; ++x) ramp.at(x, y) = static_cast<std::uint8_t>(x);
  }
  // Contrast 100: slope about 5000, a hard threshold at 128.
  const Image hard = runVossin(ramp, 0, regular, 100);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(hard.at(x, 3), x < 128 ? 0 : x == 128 ? 128 : 255) << x;
  // Contrast 0: M held at 4, slope 0.08: value (117 x 256 + 20 i) / 256.
  const Image flat = runVossin(ramp, 0, regular, 0);
  for (int x = 0; x < 256; ++x) EXPECT_EQ(flat.at(x, 3), (117 * 256 + 20 * x) >> 8) << x;
  // Contrasty maps Q 50 to 75: slope 2 about 128.
  const Image steep = runVossin(ramp, 0, contrasty, 50);
  for (int x = 2; x < 254; ++x) EXPECT_EQ(steep.at(x, 3), steepAbout128(x)) << x;  // the median keeps a ramp
}

TEST(Vossin, ColourContrastKeepsHueAndSaturation) {
  Image source = colourImage(16, 8, 0xC86400);  // (200, 100, 0)
  for (int x = 8; x < 16; ++x) {
    for (int y = 0; y < 8; ++y) source.at(x, y, 0) = source.at(x, y, 1) = source.at(x, y, 2) = 0;
  }
  const Image hard = runVossin(source, 0, regular, 100);
  EXPECT_EQ(hard.at(3, 3, 0), 255);
  EXPECT_EQ(hard.at(3, 3, 1), 127);  // 100 x 255 / 200
  EXPECT_EQ(hard.at(3, 3, 2), 0);
  EXPECT_EQ(hard.at(12, 3, 0), 0);
  const Image flat = runVossin(source, 0, regular, 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(flat.at(12, 3, c), 117);  // black becomes curve[0] on all channels
}

TEST(Vossin, RegularMovesEveryByteByItsOwnDraw) {
  for (int planes : {1, 3}) {
    const Image source = testImage(33, 21, planes, 3);
    for (int A : {40, 100, 7}) {
      Draws draws;
      const Image noise = noiseImage(draws, source.width, source.height, planes);
      EXPECT_EQ(runVossin(source, A, regular, 50).pixels, offsetBy(source, noise, A).pixels) << "A " << A;
    }
  }
}

TEST(Vossin, SoftAddsHalfTheGraininessTimesASumOfTwelveDraws) {
  for (int planes : {1, 3}) {
    const Image source = testImage(25, 17, planes, 4);
    const int A = 61;  // amplitude 30
    Draws draws;
    Image expected = source;
    for (auto& byte : expected.pixels) {
      int sum = 0;
      for (int n = 0; n < 12; ++n) sum += draws.next();
      byte = static_cast<std::uint8_t>(clampByte(byte + 30 * (sum - 196602) / 32767));
    }
    EXPECT_EQ(runVossin(source, A, soft, 50).pixels, expected.pixels);
  }
}

TEST(Vossin, SprinklesTurnPixelsToTheBackground) {
  for (int planes : {1, 3}) {
    const Image source = testImage(31, 19, planes, 5);
    const int A = 30;
    Draws draws;
    Image expected = source;
    int sprinkled = 0;
    for (int y = 0; y < source.height; ++y) {
      for (int x = 0; x < source.width; ++x) {
        if (draws.next() >= A * 327) continue;
        ++sprinkled;
        for (int c = 0; c < planes; ++c) expected.at(x, y, c) = static_cast<std::uint8_t>(background >> (16 - 8 * c));
      }
    }
    EXPECT_GT(sprinkled, 100);
    EXPECT_EQ(runVossin(source, A, sprinkles, 50).pixels, expected.pixels);
  }
}

// Noise clumped by rank 4 of 3 x 3 offsets source row y with noise row y;
// a 5 x 5 median follows.
Image expectedClumped(const Image& source, int A) {
  Draws draws;
  const Image noise = rankEachChannel(noiseImage(draws, source.width, source.height, source.planes), 3, 4);
  return rankEachChannel(offsetBy(source, noise, A), 5, 13);
}

TEST(Vossin, ClumpedAndContrastyMatchThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(29, 23, planes, 6);
    EXPECT_EQ(runVossin(source, 70, clumped, 50).pixels, expectedClumped(source, 70).pixels);
    EXPECT_EQ(runVossin(source, 40, contrasty, 50).pixels,
              withContrast(expectedClumped(source, 40), steepAbout128).pixels);
  }
}

TEST(Vossin, EnlargedMatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(27, 22, planes, 7);
    for (int Q : {50, 0}) {  // Q 0 maps to 50: no contrast
      Draws draws;
      const Image noise = noiseImage(draws, source.width, source.height, planes);
      Image grained = offsetBy(source, noise, 55);
      if (Q == 50) grained = withContrast(grained, steepAbout128);
      EXPECT_EQ(runVossin(source, 55, enlarged, Q).pixels, rankEachChannel(grained, 3, 4).pixels) << "Q " << Q;
    }
  }
}

// A dot where a draw falls below trunc((2A - 100 + 255 - g) 32767 / 255 + 0.5).
Image expectedStipple(const Image& source, int A) {
  const Plane grey = greyOf(source);
  Draws draws;
  Image expected(source.width, source.height, source.planes);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const double chance = (2 * A - 100 + 255 - grey.at(x, y)) * static_cast<double>(32767.0f / 255.0f) + 0.5;
      const int limit = std::clamp(static_cast<int>(chance), 0, 32767);
      const std::uint32_t colour = draws.next() < limit ? foreground : background;
      for (int c = 0; c < source.planes; ++c) expected.at(x, y, c) = static_cast<std::uint8_t>(colour >> (16 - 8 * c));
    }
  }
  return expected;
}

TEST(Vossin, StippledMatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(35, 26, planes, 8);
    for (int A : {50, 20, 90}) {
      EXPECT_EQ(runVossin(source, A, stippled, 0).pixels, expectedStipple(source, A).pixels) << "A " << A;
    }
  }
}

TEST(Vossin, StippledGreyHoldsOnlyTheTwoGreys) {
  const Image out = runVossin(testImage(40, 30, 1, 9), 50, stippled, 80);
  int dots = 0;
  for (std::uint8_t v : out.pixels) {
    ASSERT_TRUE(v == 0x1E || v == 0xF0) << int(v);
    dots += v == 0x1E;
  }
  EXPECT_GT(dots, 0);
  EXPECT_LT(dots, 40 * 30);
  // White gets no dots at A = 50.
  const Image white = runVossin(flatImage(20, 20, 1, 255), 50, stippled, 0);
  EXPECT_EQ(white.pixels, flatImage(20, 20, 1, 0xF0).pixels);
}

// The grey image grained and streaked, a 2 x 2 mean, the contrast, then a
// mean of the row below (horizontal) or of the pixel to the left (vertical).
Plane streakedGrey(const Image& source, int A, int grain) {
  Draws draws;
  std::vector<int> columnStreak;
  for (int x = 0; grain == vertical && x < source.width; ++x) columnStreak.push_back(draws.byte());
  Plane grey = greyOf(source);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) grey.at(x, y) = clampByte(grey.at(x, y) + offset(A, draws.byte()));
    const int rowStreak = grain == horizontal ? draws.byte() : 0;
    for (int x = 0; x < grey.width; ++x) {
      const int streak = grain == horizontal ? rowStreak : columnStreak[static_cast<std::size_t>(x)];
      grey.at(x, y) = clampByte(grey.at(x, y) + offset(A, streak));
    }
  }
  const Plane softened = meanOf(grey, 2).map(steepAbout128);
  Plane out(grey.width, grey.height);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      const int other = grain == horizontal ? softened.mirrored(x, y + 1) : softened.mirrored(x - 1, y);
      out.at(x, y) = (softened.at(x, y) + other) / 2;
    }
  }
  return out;
}

// The hue and saturation of `colours`, the value `value`.
Image withValue(Image colours, const Plane& value) {
  for (int y = 0; y < colours.height; ++y) {
    rgbToHsv(colours.row(y), colours.width);
    for (int x = 0; x < colours.width; ++x) colours.at(x, y, 2) = static_cast<std::uint8_t>(value.at(x, y));
    hsvToRgb(colours.row(y), colours.width);
  }
  return colours;
}

Image expectedStreaks(const Image& source, int A, int grain) {
  const Plane grey = streakedGrey(source, A, grain);
  if (source.planes == 1) return greyImage(grey);
  return withValue(eachChannel(source, [](const Plane& p) { return meanOf(meanOf(p, 9), 9); }), grey);
}

TEST(Vossin, StreaksMatchThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(34, 27, planes, 10);
    for (int grain : {horizontal, vertical}) {
      EXPECT_EQ(runVossin(source, 45, grain, 50).pixels, expectedStreaks(source, 45, grain).pixels)
          << "grain " << grain << ", planes " << planes;
    }
  }
}

TEST(Vossin, StreaksKeepTheHueAndSaturationOfAFlatColour) {
  const Image source = colourImage(30, 24, 0x3C78B4);
  Bytes hsv{0x3C, 0x78, 0xB4};
  rgbToHsv(hsv.data(), 1);
  for (int grain : {horizontal, vertical}) {
    const Image out = runVossin(source, 80, grain, 50);
    int values[256] = {};
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const std::uint8_t v = std::max({out.at(x, y, 0), out.at(x, y, 1), out.at(x, y, 2)});
        Bytes pixel{hsv[0], hsv[1], v};
        hsvToRgb(pixel.data(), 1);
        ASSERT_EQ(Bytes(out.row(y) + 3 * x, out.row(y) + 3 * x + 3), pixel) << x << "," << y;
        ++values[v];
      }
    }
    EXPECT_GT(std::count_if(std::begin(values), std::end(values), [](int n) { return n > 0; }), 20);  // streaked
  }
}

// The value sharpened through trunc(i f + 0.5), f the float nearest
// 1 + A x 0.05f, then the minimum of each 2 x 2 and the brightening curve.
Plane speckledValue(const Plane& value, int A) {
  const float f = static_cast<float>(1.0L + A * static_cast<long double>(0.05f));
  auto table = [f](int i) { return static_cast<int>(static_cast<double>(f) * i + 0.5); };
  Plane sharp(value.width, value.height);
  for (int y = 0; y < value.height; ++y) {
    for (int x = 0; x < value.width; ++x) {
      const int v = value.at(x, y);
      const int around =
          value.mirrored(x - 1, y) + value.mirrored(x + 1, y) + value.mirrored(x, y - 1) + value.mirrored(x, y + 1);
      sharp.at(x, y) = clampByte(v + table(4 * v) - table(around));
    }
  }
  return rankOf(sharp, 2, 1).map(steepAbout64);
}

TEST(Vossin, SpeckleMatchesThePlainReference) {
  for (int A : {40, 3, 100}) {
    const Image grey = testImage(31, 24, 1, 11);
    EXPECT_EQ(runVossin(grey, A, speckle, 50).pixels, greyImage(speckledValue(greyOf(grey), A)).pixels) << "A " << A;
    const Image rgb = testImage(31, 24, 3, 12);
    Image hsv = rgb;
    for (int y = 0; y < hsv.height; ++y) rgbToHsv(hsv.row(y), hsv.width);
    EXPECT_EQ(runVossin(rgb, A, speckle, 50).pixels, withValue(rgb, speckledValue(channelOf(hsv, 2), A)).pixels)
        << "A " << A;
  }
}

TEST(Vossin, EveryRowIsWrittenOnceAfterTheLagOfItsKind) {
  struct Lag {
    int grain, planes, lag;
  };
  const Lag lags[] = {{regular, 3, 0},    {soft, 1, 0},       {sprinkles, 3, 0}, {clumped, 3, 3},
                      {contrasty, 1, 3},  {enlarged, 3, 1},   {stippled, 3, 0},  {horizontal, 1, 2},
                      {horizontal, 3, 8}, {vertical, 1, 1},   {vertical, 3, 8},  {speckle, 1, 2},
                      {speckle, 3, 2}};
  for (const Lag& l : lags) {
    const Image source = testImage(20, 26, l.planes, 13);
    const RowTiming timing = timeRows(vossinEffect, source, Controls{40, l.grain, 50});
    const RowTiming expected = steadyTiming(source.height, l.lag);
    EXPECT_EQ(timing.rows, expected.rows) << "grain " << l.grain << ", planes " << l.planes;
    EXPECT_EQ(timing.calls, expected.calls) << "grain " << l.grain << ", planes " << l.planes;
  }
}

TEST(Vossin, SmallestImageRunsEveryKind) {
  for (int grain = regular; grain <= speckle; ++grain) {
    for (int planes : {1, 3}) {
      const RowTiming timing = timeRows(vossinEffect, testImage(8, 8, planes, 14), Controls{40, grain, 50});
      EXPECT_EQ(timing.rows, steadyTiming(8, 0).rows) << "grain " << grain;
    }
  }
}

}  // namespace
}  // namespace tessary::testkit
