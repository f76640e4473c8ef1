// Dranth through the host protocol, against a plain whole-image reference:
// the 5 x 5 mean of the grey, lit by the tiled texture, makes the foreground
// mask; the inverted mean, lit the same way, the background mask; the
// background colour is mixed towards grey 128 by the one, the foreground
// colour towards that by the other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effects/dranth/dranth.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"
#include "tests/texture/texture_support.h"
#include "tests/texture/tiff_builder.h"
#include "texture/relief.h"

namespace tessary::testkit {
namespace {

struct Texture {
  std::int16_t type = 2, relief = 4, invert = 0, light = 5;
  std::string path;
};

struct Levels {
  int foreground = 11, background = 7;
};

struct Colours {
  std::uint32_t foreground = 0x1E3C5A, background = 0xF0E6C8;
};

// The mask of a lit value: the level's gain 4.75 - 0.25 L rounded and cut
// at 255, then the shoulder that sends 0 ... 127 to 0 and climbs by 2 a step.
int maskOf(int lit, int level) {
  // The mask of a lit value at a level: level 11 gains 2.0, so lit 100 gives 200, a = 110 and mask
  // 145; lit 63 gives 126, a = 258 and mask 0; lit 127 gives 254 and mask 253.
  const int gained = std::min(255, static_cast<int>((4.75 - 0.25 * level) * lit + 0.5));
  const int a = 2 * (255 - gained);
  return a >= 256 ? 0 : 255 - a;
}

// Mask 0 keeps the base exactly and mask 255 gives the target exactly; between them the division
// truncates.
int mix(int base, int towards, int m) { return m == 0 ? base : (base * (255 - m) + towards * m) / 255; }

Image expectedDranth(const Image& source, const Rect16& rect, const Levels& levels, const Texture& texture,
                     const Colours& colours) {
  // Rect16 holds top, left, bottom, right, so the width is right - left and bottom and right are
  // exclusive.
  const int width = rect.right - rect.left, rows = rect.bottom - rect.top, P = source.planes;
  Image cut(width, rows, P);
  for (int k = 0; k < rows; ++k) {
    // The grey and its mean are taken from the cut alone, so the 5 x 5 mean never sees pixels
    // outside the rectangle.
    std::memcpy(cut.row(k), source.row(rect.top + k) + rect.left * P, static_cast<std::size_t>(width) * P);
  }
  const Plane mean = meanOf(greyOf(cut), 5);
  // Type 4 reads the texture from its path with libtiff; the other types use the built-in
  // textures.
  const GreyImage map = texture.type == 4 ? decodeWithLibtiff(texture.path) : builtInTexture(texture.type);
  // The heights are tiled from the rectangle's position, so the same texture pixel falls on the
  // same image pixel whatever the rectangle.
  const Picture heights = tiledHeights(map, rect, texture.invert != 0);
  const double factor = reliefFactor(texture.relief);
  // Each side sum is scaled by the relief factor and rounded to the nearest integer.
  auto table = [factor](int sum) { return static_cast<int>(sum * factor + 0.5); };
  // Grey images draw in black and white whatever the host colours.
  int fore[3] = {0, 0, 0}, back[3] = {255, 255, 255};
  // Packed colours are 0xRRGGBB: c = 0 shifts by 16, so 0x1E3C5A gives 0x1E, 0x3C, 0x5A.
  if (P == 3) {
    for (int c = 0; c < 3; ++c) {
      fore[c] = (colours.foreground >> (16 - 8 * c)) & 0xFF;
      back[c] = (colours.background >> (16 - 8 * c)) & 0xFF;
    }
  }
  // Pixels outside the rectangle stay as in the source.
  Image out = source;
  for (int k = 0; k < rows; ++k) {
    for (int i = 0; i < width; ++i) {
      // The shade is the height sum on one side of the light minus the sum on the other, so it can
      // be negative; clampByte keeps the lit values in 0 ... 255.
      const int shade = table(sideSum(heights, i, k, 0, texture.light, -1)) -
                        table(sideSum(heights, i, k, 0, texture.light, 1));
      const int foreMask = maskOf(clampByte(mean.at(i, k) + shade), levels.foreground);
      const int backMask = maskOf(clampByte(255 - mean.at(i, k) + shade), levels.background);
      for (int c = 0; c < P; ++c) {
        // Where the foreground mask is 0 the pixel is the pure foreground colour; where it is 255
        // it is the background colour already moved towards grey 128.
        out.at(rect.left + i, rect.top + k, c) =
            static_cast<std::uint8_t>(mix(fore[c], mix(back[c], 128, backMask), foreMask));
      }
    }
  }
  return out;
}

// The sliders carry the two levels. The scaling is fixed at 100, and the path is copied with at
// most size - 1 characters.
void setUp(TestHost& host, const Levels& levels, const Texture& texture, const Colours& colours) {
  EffectParameters& p = host.createParameters();
  p.slider1 = static_cast<std::int16_t>(levels.foreground);
  p.slider2 = static_cast<std::int16_t>(levels.background);
  p.textureType = texture.type;
  p.textureScaling = 100;
  p.textureRelief = texture.relief;
  p.textureInvert = texture.invert;
  p.lightPosition = texture.light;
  std::strncpy(p.texturePath, texture.path.c_str(), sizeof p.texturePath - 1);
  host.setColours(colours.foreground, colours.background);
}

// The whole image is filtered, since no filter rectangle is set; the run must return 0 and post no
// message.
Image runDranth(const Image& source, const Levels& levels, const Texture& texture, const Colours& colours = {}) {
  TestHost host(entryOf(dranthEffect), source);
  setUp(host, levels, texture, colours);
  EXPECT_EQ(host.runRepeat(), 0);
  EXPECT_TRUE(host.messages.empty());
  return host.image;
}

Rect16 whole(const Image& image) {
  // The order is top, left, bottom, right, so the height comes before the width.
  return {0, 0, static_cast<std::int16_t>(image.height), static_cast<std::int16_t>(image.width)};
}

// A texture file of one height everywhere.
std::string flatTexture() {
  // All 256 samples are 90. The file is written to a temporary, and its path is used with texture
  // type 4.
  const ImageLayout layout{16, 16, 8, 1, 1, 1, 16};
  return writeTemporary("dranth-flat.tif", imageBuilder(layout, {std::vector<std::uint8_t>(256, 90)}).build());
}

struct ReferenceCase {
  const char* name;
  int planes, width, height;
  Rect16 rect;  // top, left, bottom, right
  Levels levels;
  Texture texture;
};

// GoogleTest prints only the case name for a failing parameter.
void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class DranthAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

// The whole image is compared, so the pixels outside the rectangle must come out unchanged as
// well.
TEST_P(DranthAgainstReference, DrawsTheReference) {
  const ReferenceCase& c = GetParam();
  const Image source = testImage(c.width, c.height, c.planes, 21);
  TestHost host(entryOf(dranthEffect), source);
  host.record.filterRect = c.rect;
  setUp(host, c.levels, c.texture, {});
  ASSERT_EQ(host.runRepeat(), 0);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.image.pixels, expectedDranth(source, c.rect, c.levels, c.texture, {}).pixels);
}

// The cases cover an image wider than the texture, a rectangle crossing row 128 with the texture
// inverted, the eight-pixel minimum on both sides, and rectangles that do not start at 0, 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DranthAgainstReference,
    ::testing::Values(
        ReferenceCase{"RgbDefaults", 3, 45, 37, {0, 0, 37, 45}, {11, 7}, {2, 4, 0, 5, ""}},
        ReferenceCase{"GreyDefaults", 1, 45, 37, {0, 0, 37, 45}, {11, 7}, {2, 4, 0, 5, ""}},
        ReferenceCase{"GreyBrickWiderThanTheTexture", 1, 140, 130, {0, 0, 130, 140}, {15, 1}, {0, 45, 0, 0, ""}},
        ReferenceCase{"RgbSandstoneInvertedPastRow128", 3, 30, 160, {125, 4, 160, 26}, {1, 15}, {3, 30, 1, 3, ""}},
        ReferenceCase{"RgbBurlapEightByEight", 3, 8, 8, {0, 0, 8, 8}, {6, 9}, {1, 20, 0, 7, ""}},
        ReferenceCase{"GreyEightWide", 1, 8, 21, {0, 0, 21, 8}, {13, 4}, {2, 50, 0, 2, ""}},
        ReferenceCase{"RgbEightHighInARectangle", 3, 30, 20, {6, 5, 14, 25}, {3, 12}, {0, 10, 1, 1, ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the texture adds nothing, grey 128 saturates both masks at the default levels. At level
// 11, 2 x 128 is cut to 255, and at level 7, 3 x 127 is cut to 255, so the output is 128 x 255 /
// 255 = 128.
TEST(Dranth, GreyImagesAreDrawnInBlackWhiteAndGrey128WhateverTheHostColours) {
  const Colours red{0xFF0000, 0x00FF00};
  for (auto [level, drawn] : {std::pair{0, 0}, std::pair{128, 128}, std::pair{255, 255}}) {
    const Image out = runDranth(flatImage(20, 16, 1, static_cast<std::uint8_t>(level)), {}, {2, 0, 0, 5, ""}, red);
    EXPECT_EQ(out.pixels, flatImage(20, 16, 1, static_cast<std::uint8_t>(drawn)).pixels) << "grey " << level;
  }
  const Image source = testImage(40, 30, 1, 3);
  // The braces take the default levels 11 and 7 and the default texture 2, 4, 0, 5.
  const Image coloured = runDranth(source, {}, {}, red);
  EXPECT_EQ(coloured.pixels, runDranth(source, {}, {}, {0x000000, 0xFFFFFF}).pixels);
  EXPECT_EQ(coloured.pixels, expectedDranth(source, whole(source), {}, {}, red).pixels);
}

// Gain 1 leaves the mean as it is; the shoulder sends 0 ... 127 to 0, so
// everything darker than middle grey is the pure foreground colour. At 128
// the mask is 1: (255 x 254 + 128) / 255 = 254 and 128 / 255 = 0.
TEST(Dranth, ForegroundLevel15DrawsEverythingUpTo127InThePureForegroundColour) {
  // Type 4 with the flat file isolates the levels from any relief.
  const Texture flat{4, 50, 0, 5, flatTexture()};
  const Colours magenta{0xFF00FF, 0x00FF00};
  for (int level : {0, 60, 127}) {
    const Image out = runDranth(flatImage(16, 12, 3, static_cast<std::uint8_t>(level)), {15, 7}, flat, magenta);
    EXPECT_EQ(out.pixels, colourImage(16, 12, 0xFF00FF).pixels) << "grey " << level;
  }
  const Image middle = runDranth(flatImage(16, 12, 3, 128), {15, 7}, flat, magenta);
  EXPECT_EQ(middle.pixels, colourImage(16, 12, 0xFE00FE).pixels);
}

// Every type and invert flag, with varied light, must match the type 2 reference once the relief
// is 0.
TEST(Dranth, ReliefZeroLeavesTheTextureWithoutEffect) {
  for (int planes : {1, 3}) {
    const Image source = testImage(36, 28, planes, 8);
    const Image expected = expectedDranth(source, whole(source), {9, 5}, {2, 0, 0, 5, ""}, {});
    for (std::int16_t type = 0; type < 4; ++type) {
      for (std::int16_t invert : {0, 1}) {
        EXPECT_EQ(runDranth(source, {9, 5}, {type, 0, invert, static_cast<std::int16_t>(type * 2), ""}).pixels,
                  expected.pixels)
            << "texture " << type << ", invert " << invert << ", planes " << planes;
      }
    }
  }
}

// A side below eight pixels ends the run with result 1 and exactly one message.
TEST(Dranth, RunsOnEightPixelsAndRefusesSeven) {
  const char* tooSmall =
      "The image or selection to be filtered is too small. Please choose a larger image or selection.";
  for (auto [width, height, result] : {std::tuple{8, 8, 0}, std::tuple{7, 20, 1}, std::tuple{20, 7, 1}}) {
    TestHost host(entryOf(dranthEffect), testImage(width, height, 3, 1));
    EXPECT_EQ(host.runRepeat(), result) << width << " x " << height;
    EXPECT_EQ(host.messages, result == 0 ? std::vector<std::string>{} : std::vector<std::string>{tooSmall});
  }
}

TEST(Dranth, RefusesEqualHostColoursOnGreyAndRgb) {
  expectEqualColoursRefused(dranthEffect, 0x445566);
}

// Two is the half height of the 5 x 5 mean. Each output row is written once, in order.
TEST(Dranth, OutputTrailsTheInputByTwoRowsAndEveryRowIsWrittenOnce) {
  for (int planes : {1, 3}) {
    const int height = 23;
    const RowTiming timing = timeRows(dranthEffect, testImage(17, height, planes, 3), 11, 7);
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + 2);
    EXPECT_EQ(timing.rows, rows);
    EXPECT_EQ(timing.calls, calls);
  }
}

// The effect's own buffers end the run with -108 and no message, the
// texture's with message 300; every block is freed either way.
TEST(Dranth, AllocationFailuresInStartFreeEverything) {
  // Start is run again and again, with allocation n failing each time, until start succeeds.
  int n = 1;
  for (;; ++n) {
    TestHost host(entryOf(dranthEffect), testImage(16, 12, 3, 7));
    setUp(host, {}, {0, 4, 0, 5, ""}, {});
    // The block count is taken before prepare, so every block prepare and start allocate must be
    // freed by finish.
    const int blocks = platform::test::liveBlockCount();
    ASSERT_EQ(host.call(selectorPrepare), 0);
    platform::test::failAllocation(n);
    const std::int16_t result = host.call(selectorStart);
    // Failures are switched off before finish, so that finish itself can free.
    platform::test::failAllocation(0);
    host.call(selectorFinish);
    EXPECT_EQ(platform::test::liveBlockCount(), blocks) << "allocation " << n;
    if (result == 0) break;
    // The first 19 allocations are the effect's own buffers; later ones belong to the texture.
    if (n <= 19) {  // the delay row, five mean rows, three texture rows, ten lines
      EXPECT_EQ(result, resultOutOfMemory) << "allocation " << n;
      EXPECT_TRUE(host.messages.empty()) << "allocation " << n;
    } else {
      EXPECT_EQ(result, 1) << "allocation " << n;
      EXPECT_EQ(host.messages, std::vector<std::string>{"Not enough memory to complete this operation."});
    }
    // This bounds the loop if start never succeeds.
    ASSERT_LT(n, 100);
  }
  // A bound above 19 proves that the texture's allocations were also made to fail.
  EXPECT_GT(n, 19);
}

}  // namespace
}  // namespace tessary::testkit
