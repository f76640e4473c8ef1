// The welmor plug-in driven through its entry point as a host drives it,
// against a reference that tiles the texture, mirrors it at the edges of the
// filtered rectangle and lights the image with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/effect_parameters.h"
#include "core/filter_record.h"
#include "effects/welmor/welmor.h"
#include "platform/platform.h"
#include "platform/posix/test_hooks.h"
#include "tests/harness/test_host.h"
#include "tests/texture/texture_support.h"

namespace tessary::testkit {
namespace {

struct Texture {
  std::int16_t type = 2, scaling = 100, relief = 4, invert = 0, light = 5;
  std::string path;
};

void setTexture(TestHost& host, const Texture& texture) {
  EffectParameters& p = host.createParameters();
  p.textureType = texture.type;
  p.textureScaling = texture.scaling;
  p.textureRelief = texture.relief;
  p.textureInvert = texture.invert;
  p.lightPosition = texture.light;
  std::strncpy(p.texturePath, texture.path.c_str(), sizeof p.texturePath - 1);
}

Image toImage(const Picture& picture) {
  Image image(picture.width, picture.height, picture.channels);
  image.pixels = picture.bytes;
  return image;
}

// The height map the texture settings select: a built-in texture or a file
// as libtiff reads it, resampled to (scaling x size - 1) / 100 when not 100 %.
GreyImage heightMapOf(const Texture& texture) {
  const GreyImage stored = texture.type == 4 ? decodeWithLibtiff(texture.path) : builtInTexture(texture.type);
  if (texture.scaling == 100) return stored;
  return resampledWrap(stored, (texture.scaling * stored.width - 1) / 100, (texture.scaling * stored.height - 1) / 100);
}

// The Relief setting's factor: a single-precision step of 0.025 up to 40
// (so 36 gives 0.9000000358, not the 0.8999999762 nearest 0.9), then steeper
// steps up to 10 at 50.
float reliefFactorOf(int relief) {
  const float steep[] = {1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 7.5f, 10.0f};
  return relief <= 40 ? static_cast<float>(relief) * 0.025f : steep[relief - 41];
}

// What welmor makes of `source` with the given texture settings.
Image reference(const Image& source, const Rect16& rect, const Texture& texture) {
  const int width = rect.right - rect.left, rows = rect.bottom - rect.top;
  const Picture heights = tiledHeights(heightMapOf(texture), rect, texture.invert != 0);
  const double factor = reliefFactorOf(texture.relief);
  auto lit = [factor](int sum) { return static_cast<int>(sum * factor + 0.5); };
  Image out = source;
  for (int k = 0; k < rows; ++k) {
    for (int i = 0; i < width; ++i) {
      const int shade =
          lit(sideSum(heights, i, k, 0, texture.light, -1)) - lit(sideSum(heights, i, k, 0, texture.light, 1));
      for (int c = 0; c < source.planes; ++c) {
        out.at(rect.left + i, rect.top + k, c) =
            static_cast<std::uint8_t>(clampByte(source.at(rect.left + i, rect.top + k, c) + shade));
      }
    }
  }
  return out;
}

struct ReferenceCase {
  const char* name;
  int planes, width, height;
  Rect16 rect;  // top, left, bottom, right
  Texture texture;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class WelmorAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(WelmorAgainstReference, ShadesTheImageWithTheTiledTexture) {
  const ReferenceCase& c = GetParam();
  const Image source = toImage(randomPicture(c.width, c.height, c.planes, 17));
  TestHost host(entryOf(welmorEffect), source);
  host.record.filterRect = c.rect;
  setTexture(host, c.texture);
  ASSERT_EQ(host.runRepeat(), 0);
  EXPECT_TRUE(host.messages.empty());
  const Image expected = reference(source, c.rect, c.texture);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width * c.planes; ++x) {
      ASSERT_EQ(host.image.row(y)[x], expected.row(y)[x]) << "byte " << x << " of row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WelmorAgainstReference,
    ::testing::Values(
        ReferenceCase{"RgbCanvasDefaults", 3, 50, 40, {2, 3, 38, 47}, {2, 100, 4, 0, 5, ""}},
        ReferenceCase{"GreyBrickWiderThanTheTexture", 1, 140, 130, {0, 0, 130, 140}, {0, 100, 40, 0, 0, ""}},
        ReferenceCase{"RgbSandstoneInvertedPastRow128", 3, 30, 160, {125, 4, 160, 26}, {3, 100, 50, 1, 3, ""}},
        ReferenceCase{"GreyBurlapFromTheRight", 1, 20, 20, {5, 5, 15, 15}, {1, 100, 23, 0, 6, ""}},
        ReferenceCase{"RgbCanvasEveryLight", 3, 12, 11, {0, 0, 11, 12}, {2, 100, 45, 0, 7, ""}},
        ReferenceCase{"GreyBrickAtHalfSize", 1, 90, 70, {3, 0, 70, 90}, {0, 50, 23, 0, 4, ""}},
        ReferenceCase{"RgbBurlapDoubledInverted", 3, 40, 30, {0, 5, 30, 40}, {1, 200, 36, 1, 1, ""}},
        ReferenceCase{"RgbTextureFileAt120Percent", 3, 25, 15, {0, 0, 15, 25},
                      {4, 120, 30, 0, 2, fixturePath("rgb8_lzw_differenced.tif")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Welmor, RunsOnTenByTenAndRefusesNine) {
  const char* tooSmall =
      "The image or selection to be filtered is too small. Please choose a larger image or selection.";
  struct Case {
    int width, height;
    std::int16_t result;
  } cases[] = {{10, 10, 0}, {9, 10, 1}, {10, 9, 1}};
  for (const Case& c : cases) {
    TestHost host(entryOf(welmorEffect), Image(c.width, c.height, 3, 90));
    EXPECT_EQ(host.runRepeat(), c.result) << c.width << " x " << c.height;
    EXPECT_EQ(host.messages, c.result == 0 ? std::vector<std::string>{} : std::vector<std::string>{tooSmall});
  }
}

TEST(Welmor, ReliefZeroReturnsTheSource) {
  for (int planes : {1, 3}) {
    for (std::int16_t type = 0; type < 4; ++type) {
      const Image source = toImage(randomPicture(33, 21, planes, 3));
      TestHost host(entryOf(welmorEffect), source);
      setTexture(host, {type, 60, 0, 0, 2, ""});
      ASSERT_EQ(host.runRepeat(), 0);
      EXPECT_EQ(host.image.pixels, source.pixels) << "texture " << type << ", planes " << planes;
    }
  }
}

// The shading (output minus source) of a grey image and of an RGB image with
// different channels, where nothing clips: the same for every channel.
TEST(Welmor, GreyAndRgbGetTheSameShadingOnEveryChannel) {
  Image grey(40, 30, 1), rgb(40, 30, 3);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      grey.at(x, y) = static_cast<std::uint8_t>(80 + (x * 3 + y) % 90);
      for (int c = 0; c < 3; ++c) rgb.at(x, y, c) = static_cast<std::uint8_t>(80 + (x + 7 * c + y * 5) % 90);
    }
  }
  const Texture texture{0, 150, 4, 0, 1, ""};
  TestHost greyHost(entryOf(welmorEffect), grey);
  setTexture(greyHost, texture);
  ASSERT_EQ(greyHost.runRepeat(), 0);
  const Image greyOut = greyHost.image;
  TestHost rgbHost(entryOf(welmorEffect), rgb);
  setTexture(rgbHost, texture);
  ASSERT_EQ(rgbHost.runRepeat(), 0);
  int shaded = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int shade = greyOut.at(x, y) - grey.at(x, y);
      shaded += shade != 0;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(rgbHost.image.at(x, y, c) - rgb.at(x, y, c), shade) << x << ", " << y;
    }
  }
  EXPECT_GT(shaded, 40 * 30 / 2);
}

// Relief 40 puts the factor at exactly 1, so inverted heights give exactly
// the opposite shading.
TEST(Welmor, InvertGivesTheOppositeShading) {
  std::vector<Image> results;
  for (std::int16_t invert : {0, 1}) {
    TestHost host(entryOf(welmorEffect), Image(64, 48, 1, 128));
    setTexture(host, {3, 100, 40, invert, 5, ""});
    ASSERT_EQ(host.runRepeat(), 0);
    results.push_back(host.image);
  }
  for (std::size_t i = 0; i < results[0].pixels.size(); ++i) {
    const int shade = results[0].pixels[i] - 128, inverted = results[1].pixels[i] - 128;
    if (shade > -128 && shade < 127) {
      ASSERT_EQ(inverted, -shade) << "pixel " << i;
    }
  }
}

TEST(Welmor, ATextureFileThatCannotBeOpenedStopsWithMessage320) {
  TestHost host(entryOf(welmorEffect), Image(20, 20, 3, 50));
  const int blocks = platform::test::liveBlockCount();
  setTexture(host, {4, 100, 4, 0, 5, ::testing::TempDir() + "moved-away.tif"});
  EXPECT_EQ(host.runRepeat(), 1);
  EXPECT_EQ(host.messages, std::vector<std::string>{"The texture file could not be opened. It may have been moved, "
                                                    "deleted, locked, unmounted or already be in use."});
  EXPECT_EQ(platform::test::liveBlockCount(), blocks);
}

// Allocations in start fail one after another: the effect's own buffers end
// the run with -108 and no message, the texture's with message 300; every
// block is freed either way.
TEST(Welmor, AllocationFailuresInStartFreeEverything) {
  int n = 1;
  for (;; ++n) {
    TestHost host(entryOf(welmorEffect), Image(16, 12, 3, 77));
    setTexture(host, {0, 50, 4, 0, 5, ""});
    const int blocks = platform::test::liveBlockCount();
    ASSERT_EQ(host.call(selectorPrepare), 0);
    platform::test::failAllocation(n);
    const std::int16_t result = host.call(selectorStart);
    platform::test::failAllocation(0);
    host.call(selectorFinish);
    EXPECT_EQ(platform::test::liveBlockCount(), blocks) << "allocation " << n;
    if (result == 0) break;
    if (n <= 6) {  // two lines, three window rows, the relief table
      EXPECT_EQ(result, resultOutOfMemory) << "allocation " << n;
      EXPECT_TRUE(host.messages.empty()) << "allocation " << n;
    } else {
      EXPECT_EQ(result, 1) << "allocation " << n;
      EXPECT_EQ(host.messages, std::vector<std::string>{"Not enough memory to complete this operation."});
    }
  }
  EXPECT_GT(n, 7);
}

}  // namespace
}  // namespace tessary::testkit
