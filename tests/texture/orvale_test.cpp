// Orvale through the host protocol, against a plain whole-image reference:
// the brightest channel flattened by a mode filter, the texture lit over the
// mode's own mean and blended into the mode where the two differ, and the
// colour of a doubly blurred image. The value rows of output row r are those
// of image row r + 1 (the last row's own for the last row); the mask, the
// texture and the colour are row r's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/orvale/orvale.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"
#include "tests/texture/texture_runs.h"
#include "texture/relief.h"

namespace tessary::testkit {
namespace {

using Rgb = std::array<int, 3>;

// The byte HSV conversions, written out again from their definition.
Rgb hsvOf(Rgb rgb) {
  const int r = rgb[0], g = rgb[1], b = rgb[2];
  int max = r, min = r, sector = 0;
  if (g > max) {
    max = g;
    sector = 1;
  } else {
    min = g;
  }
  if (b > max) {
    max = b;
    sector = 2;
  } else if (b < min) {
    min = b;
  }
  const int delta = max - min;
  if (delta == 0) return {0, 0, max};
  int h = sector == 0   ? 43 * (g - b) / delta
          : sector == 1 ? 43 * (2 * delta + b - r) / delta
                        : 43 * (4 * delta + r - g) / delta;
  if (h < 0) h += 255;
  return {h & 0xFF, 255 * delta / max, max};
}

Rgb rgbOf(Rgb hsv) {
  const int s = hsv[1], v = hsv[2];
  if (s == 0) return {v, v, v};
  const int h = hsv[0] == 255 ? 0 : hsv[0];
  const int sector = 6 * h / 255, f = 6 * h % 255;
  const int p = (255 - s) * v / 255, q = (255 - s * f / 255) * v / 255, t = (255 - (255 - f) * s / 255) * v / 255;
  const Rgb bySector[6] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  return bySector[sector];
}

// The most frequent value of each window, the lowest on a tie.
Plane modeOf(const Plane& p, int side) {
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      int counts[256] = {};
      for (int v : windowOf(p, side, x, y)) ++counts[v];
      out.at(x, y) = static_cast<int>(std::max_element(counts, counts + 256) - counts);
    }
  }
  return out;
}

Plane channelOf(const Image& image, const Rect16& rect, int c) {
  Plane plane(rect.right - rect.left, rect.bottom - rect.top);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) plane.at(x, y) = image.at(rect.left + x, rect.top + y, c);
  }
  return plane;
}

// The brightness the paint flattens: the brightest channel.
Plane valueOf(const Image& image, const Rect16& rect) {
  Plane value = channelOf(image, rect, 0);
  for (int c = 1; c < image.planes; ++c) {
    const Plane channel = channelOf(image, rect, c);
    for (std::size_t i = 0; i < value.values.size(); ++i) {
      value.values[i] = std::max(value.values[i], channel.values[i]);
    }
  }
  return value;
}

Image reference(const Image& source, const Rect16& rect, int brushSize, int coverage, const TextureChoice& texture) {
  const Plane mode = modeOf(valueOf(source, rect), brushSize + 9);
  const Plane mean = meanOf(mode, coverage + 9);
  const int W = mode.width, H = mode.height;
  const Picture heights = tiledTexture(texture.type, W, H, rect.top, texture.invert != 0);
  const std::vector<int> table = reliefTableOf(reliefFactor(texture.relief));
  std::vector<Plane> colour;
  for (int c = 0; c < source.planes && source.planes == 3; ++c) {
    colour.push_back(meanOf(meanOf(channelOf(source, rect, c), 9), 9));
  }
  Image out = source;
  for (int r = 0; r < H; ++r) {
    const int v = std::min(r + 1, H - 1);
    for (int x = 0; x < W; ++x) {
      const int mask = std::min(255, 10 * std::abs(mode.at(x, r) - mean.at(x, r)));
      const int shade =
          table[sideSum(heights, x, r, 0, texture.light, -1)] - table[sideSum(heights, x, r, 0, texture.light, 1)];
      const int lit = clampByte(mean.at(x, v) + shade);
      const int weight = mask * 204 / 255;
      const int painted = (mode.at(x, v) * (255 - weight) + lit * weight) / 255;
      if (source.planes == 1) {
        out.at(rect.left + x, rect.top + r) = static_cast<std::uint8_t>(painted);
        continue;
      }
      Rgb hsv = hsvOf({colour[0].at(x, r), colour[1].at(x, r), colour[2].at(x, r)});
      hsv[2] = painted;
      const Rgb rgb = rgbOf(hsv);
      for (int c = 0; c < 3; ++c) out.at(rect.left + x, rect.top + r, c) = static_cast<std::uint8_t>(rgb[c]);
    }
  }
  return out;
}

Image runOrvale(const Image& source, int brushSize, int coverage, const TextureChoice& texture,
                const Rect16* rect = nullptr) {
  return runTextureEffect(orvaleEffect, source, brushSize, coverage, texture, rect);
}

struct ReferenceCase {
  const char* name;
  int planes, width, height;
  Rect16 rect;  // top, left, bottom, right
  int brushSize, coverage;
  TextureChoice texture;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class OrvaleAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(OrvaleAgainstReference, PaintsTheValueAndKeepsTheBlurredColour) {
  const ReferenceCase& c = GetParam();
  const Image source = testImage(c.width, c.height, c.planes, 11);
  const Image out = runOrvale(source, c.brushSize, c.coverage, c.texture, &c.rect);
  const Image expected = reference(source, c.rect, c.brushSize, c.coverage, c.texture);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width * c.planes; ++x) {
      ASSERT_EQ(out.row(y)[x], expected.row(y)[x]) << "byte " << x << " of row " << y;
    }
  }
}

// Brush Size 0 and 40 give 9 x 9 and 49 x 49 mode windows; 1 and Texture
// Coverage 3 give even windows (10 and 12), reaching one row further below
// and one column further left.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrvaleAgainstReference,
    ::testing::Values(
        ReferenceCase{"RgbDefaults", 3, 64, 48, {0, 0, 48, 64}, 6, 16, {2, 100, 4, 0, 5}},
        ReferenceCase{"GreySmallestWindows", 1, 50, 40, {0, 0, 40, 50}, 0, 0, {0, 100, 20, 0, 0}},
        ReferenceCase{"RgbLargestWindows", 3, 60, 52, {0, 0, 52, 60}, 40, 40, {3, 100, 30, 1, 3}},
        ReferenceCase{"GreyEvenWindows", 1, 45, 33, {0, 0, 33, 45}, 1, 3, {1, 100, 45, 0, 7}},
        ReferenceCase{"RgbRectanglePastTheBrickHeight", 3, 70, 170, {130, 5, 168, 62}, 6, 16, {0, 100, 40, 0, 2}},
        ReferenceCase{"GreySaturatedRelief", 1, 40, 30, {0, 0, 30, 40}, 2, 25, {2, 100, 50, 0, 6}},
        ReferenceCase{"RgbLargestWindowsOnTheSmallestImage", 3, 26, 26, {0, 0, 26, 26}, 40, 40, {2, 100, 12, 0, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 9 x 9 square of 200 on 100. A 9 x 9 mode keeps 49 pixels of it, the
// centre among them; its 9 x 9 mean is 160 at the centre (159 one row
// lower), so the centre gets the full mask, 204 of 255 towards that mean:
// (200 x 51 + 159 x 204) / 255 = 167. A 49 x 49 mode loses the square.
TEST(Orvale, BrushSizeSetsTheModeWindow) {
  Image source = flatImage(60, 60, 1, 100);
  for (int y = 26; y <= 34; ++y) {
    for (int x = 26; x <= 34; ++x) source.at(x, y) = 200;
  }
  const TextureChoice flatLight{2, 100, 0, 0, 5};
  EXPECT_EQ(runOrvale(source, 0, 0, flatLight).at(30, 30), 167);
  EXPECT_EQ(runOrvale(source, 40, 0, flatLight).pixels, flatImage(60, 60, 1, 100).pixels);
}

// A flat image has no contours: the mask is 0 and no texture shows, however
// strong its relief.
TEST(Orvale, FlatImageShowsNoTexture) {
  const TextureChoice strong{1, 100, 50, 0, 3};
  EXPECT_EQ(runOrvale(flatImage(40, 30, 1, 117), 6, 0, strong).pixels, flatImage(40, 30, 1, 117).pixels);
  const Rgb colour{90, 156, 60};
  const Rgb painted = rgbOf(hsvOf(colour));  // the colour through HSV and back
  const Image out = runOrvale(colourImage(40, 30, 0x5A9C3C), 6, 0, strong);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(out.at(x, y, c), painted[c]) << x << ", " << y;
    }
  }
}

// A grey image is the value chain alone: an RGB image with three equal
// channels, whose blurred colour has no saturation, gets the same values.
TEST(Orvale, GreyImageIsTheValueChainAlone) {
  const Image grey = testImage(50, 40, 1, 23);
  Image neutral(50, 40, 3);
  for (std::size_t i = 0; i < neutral.pixels.size(); ++i) neutral.pixels[i] = grey.pixels[i / 3];
  const TextureChoice texture{3, 100, 25, 0, 1};
  const Image greyOut = runOrvale(grey, 4, 10, texture);
  const Image rgbOut = runOrvale(neutral, 4, 10, texture);
  for (std::size_t i = 0; i < rgbOut.pixels.size(); ++i) ASSERT_EQ(rgbOut.pixels[i], greyOut.pixels[i / 3]) << i;
}

// With Relief 0 the lit texture is the mean of the mode itself: every
// texture gives the same image, which still differs from the bare mode where
// the mask softens the contours.
TEST(Orvale, ReliefZeroHidesTheTextureButSoftensContours) {
  const Image source = testImage(48, 36, 1, 31);
  const Image first = runOrvale(source, 6, 16, {0, 100, 0, 0, 5});
  for (std::int16_t type = 1; type < 4; ++type) {
    EXPECT_EQ(runOrvale(source, 6, 16, {type, 70, 0, 1, 2}).pixels, first.pixels) << "texture " << type;
  }
  const Plane mode = modeOf(greyOf(source), 15);
  int softened = 0;
  for (int y = 0; y + 1 < 36; ++y) {
    for (int x = 0; x < 48; ++x) softened += first.at(x, y) != mode.at(x, y + 1);
  }
  EXPECT_GT(softened, 48 * 36 / 10);
}

TEST(Orvale, OutputTrailsTheInputByBothHalfWindowsAndARowAndEveryRowIsWrittenOnce) {
  struct Case {
    int brushSize, coverage;
  } cases[] = {{6, 16}, {1, 3}, {40, 0}};
  for (const Case& c : cases) {
    const int height = 60;
    const RowTiming timing = timeRows(orvaleEffect, testImage(30, height, 3, 2), c.brushSize, c.coverage);
    const int lag = (c.brushSize + 9) / 2 + (c.coverage + 9) / 2 + 1;
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + lag);
    EXPECT_EQ(timing.rows, rows) << c.brushSize << ", " << c.coverage;
    EXPECT_EQ(timing.calls, calls) << c.brushSize << ", " << c.coverage;
  }
}

TEST(Orvale, RefusesBelow26Pixels) {
  for (const auto& [width, height, result] : {std::array{26, 26, 0}, std::array{25, 30, 1}, std::array{30, 25, 1}}) {
    TestHost host(entryOf(orvaleEffect), Image(width, height, 3, 90));
    storeSettings(host, 40, 40, {});
    EXPECT_EQ(host.runRepeat(), result) << width << " x " << height;
  }
}

// Allocations in start fail one after another: the effect's own buffers end
// the run with -108 and no message, the texture's with message 300; every
// block is freed either way.
TEST(Orvale, AllocationFailuresInStartFreeEverything) {
  for (int planes : {1, 3}) {
    const auto failed = failEachStartAllocation([&] {
      auto host = std::make_unique<TestHost>(entryOf(orvaleEffect), Image(30, 28, planes, 77));
      storeSettings(*host, 6, 16, {0, 50, 4, 0, 5});
      return host;
    });
    expectEachOutOfMemoryOrMessage(failed);
    EXPECT_GE(failed.size(), 7u + 15 + 25) << "planes " << planes;  // lines, mode and mean windows at least
  }
}

}  // namespace
}  // namespace tessary::testkit
