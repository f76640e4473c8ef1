// Built-in textures and texture files as height maps: the resource form,
// loading, scaling, tiling and inverting, and every failure of a load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework.h"
#include "core/little_endian.h"
#include "platform/platform.h"
#include "platform/posix/native_host.h"
#include "platform/posix/test_hooks.h"
#include "tests/texture/texture_support.h"
#include "texture/resample.h"
#include "texture/texture_file_choice.h"
#include "texture/texture_source.h"

namespace tessary::testkit {
namespace {

// The texts are compared verbatim with what the message handler receives.
constexpr const char* kNotOpened =
    "The texture file could not be opened. It may have been moved, deleted, locked, unmounted or already be in use.";
constexpr const char* kNotRead = "An error occurred while reading the texture file.";
constexpr const char* kNoMemory = "Not enough memory to complete this operation.";

// Each test starts from a reset framework and collects every message shown. It must end with the
// same number of live blocks it started with.
class TextureSource : public ::testing::Test {
 protected:
  void SetUp() override {
    test::resetFramework();
    // The handler finds the fixture through its context pointer and appends each text in order. It
    // ignores the int argument.
    platform::setMessageHandler(
        [](const char* text, int, void* context) { static_cast<TextureSource*>(context)->messages.emplace_back(text); },
        this);
    // The baseline is taken after the reset, so blocks the framework itself holds do not count as
    // leaks.
    baseline = platform::test::liveBlockCount();
  }
  void TearDown() override {
    // A texture still loaded at the end of a passing test holds blocks, so it is released before
    // the count is compared.
    releaseTexture();
    platform::test::failAllocation(0);
    // The handler is cleared because its context, this fixture, is about to be destroyed.
    platform::setMessageHandler(nullptr, nullptr);
    EXPECT_EQ(platform::test::liveBlockCount(), baseline);
  }
  // The path goes into the live texture settings first. At most size - 1 bytes are copied, so the
  // array's final byte is not written. selectTexture then sets type and scaling, and loadTexture
  // returns 0 on success and, as the tests below show, 1 after a message.
  int load(std::int16_t type, std::int16_t scaling, const std::string& path = "") {
    std::strncpy(live.texture.path, path.c_str(), sizeof live.texture.path - 1);
    selectTexture(type, scaling);
    return loadTexture();
  }
  // Loads with the n-th allocation from now failing.
  int loadFailingAt(int n, std::int16_t type, std::int16_t scaling, const std::string& path = "") {
    std::strncpy(live.texture.path, path.c_str(), sizeof live.texture.path - 1);
    selectTexture(type, scaling);
    platform::test::failAllocation(n);
    const int result = loadTexture();
    // Injection is switched off again, as TearDown does, so later releases and loads allocate
    // normally.
    platform::test::failAllocation(0);
    return result;
  }

  std::vector<std::string> messages;
  int baseline = 0;
};

// Built-in textures are TIFF resources numbered 17000 plus the texture type. The bytes are copied
// out of the resource.
std::vector<std::uint8_t> resourceBytes(int type) {
  const platform::RawResource resource = platform::findResource("TIFF", 17000 + type);
  return {resource.data, resource.data + resource.size};
}

// Checks each resource against the TIFF little-endian layout byte by byte: the header, one byte
// per pixel from offset 8, then two resolution rationals, then one directory.
TEST_F(TextureSource, BuiltInResourcesHaveTheResourceForm) {
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    const std::vector<std::uint8_t> bytes = resourceBytes(type);
    // Type 0 is brick, 128 x 120; the others are 128 x 128. For brick, pixels = 15360.
    const std::uint32_t height = type == 0 ? 120 : 128, pixels = 128 * height;
    ASSERT_EQ(bytes.size(), type == 0 ? 15534u : 16558u);
    EXPECT_EQ(bytes[0], 'I');
    EXPECT_EQ(bytes[1], 'I');
    EXPECT_EQ(getLe16(&bytes[2]), 42);
    // The directory follows the pixels and the 16 bytes of rationals: 8 + 15360 + 16 = 15384 for
    // brick, and 8 + 16384 + 16 = 16408 for the others.
    const std::uint32_t directory = getLe32(&bytes[4]);
    EXPECT_EQ(directory, type == 0 ? 15384u : 16408u);
    // The two 72/1 rationals stored straight after the pixels are what the last two entries point
    // at.
    EXPECT_EQ(getLe32(&bytes[8 + pixels]), 72u);
    EXPECT_EQ(getLe32(&bytes[8 + pixels + 4]), 1u);
    EXPECT_EQ(getLe32(&bytes[8 + pixels + 8]), 72u);
    EXPECT_EQ(getLe32(&bytes[8 + pixels + 12]), 1u);
    ASSERT_EQ(getLe16(&bytes[directory]), 12);
    // The strip numbers follow from 78 rows per strip: 78 x 128 = 9984 bytes. The second strip
    // starts at 8 + 9984 = 9992 and holds the remaining pixels - 9984 bytes.
    struct Expected {
      std::uint16_t tag, type;
      std::uint32_t count, first, second;
    } entries[] = {{254, 4, 1, 0, 0},          {256, 3, 1, 128, 0},
                   {257, 3, 1, height, 0},     {258, 3, 1, 8, 0},
                   {259, 3, 1, 1, 0},          {262, 3, 1, 1, 0},
                   {273, 3, 2, 8, 9992},       {277, 3, 1, 1, 0},
                   {278, 3, 1, 78, 0},         {279, 3, 2, 9984, pixels - 9984},
                   {282, 5, 1, 8 + pixels, 0}, {283, 5, 1, 16 + pixels, 0}};
    for (int i = 0; i < 12; ++i) {
      // Entries follow the 2-byte count, 12 bytes each: tag, type, count, then a 4-byte value
      // field.
      const std::uint8_t* entry = &bytes[directory + 2 + 12 * i];
      EXPECT_EQ(getLe16(entry), entries[i].tag);
      EXPECT_EQ(getLe16(entry + 2), entries[i].type);
      EXPECT_EQ(getLe32(entry + 4), entries[i].count);
      // Type 3 values are 16-bit and sit in the first half of the value field.
      if (entries[i].type == 3) {
        EXPECT_EQ(getLe16(entry + 8), entries[i].first) << entries[i].tag;
        // A pair holds both values; a single one keeps filler in the other half.
        const std::uint16_t secondHalf = getLe16(entry + 10);
        if (entries[i].count == 2) {
          EXPECT_EQ(secondHalf, entries[i].second) << entries[i].tag;
        } else {
          EXPECT_NE(secondHalf, 0) << "filler of " << entries[i].tag;
        }
      } else {
        EXPECT_EQ(getLe32(entry + 8), entries[i].first) << entries[i].tag;
      }
    }
    // After 12 x 12 = 144 entry bytes, a zero next-directory offset ends the file. 15384 + 2 + 144
    // + 4 = 15534, which matches the asserted size.
    EXPECT_EQ(getLe32(&bytes[directory + 2 + 144]), 0u);
  }
}

// libtiff's decoding is the reference. The resource is written to a temporary file first because
// the decoder takes a path.
TEST_F(TextureSource, BuiltInTexturesLoadAsLibtiffReadsThem) {
  const char* names[] = {"brick", "burlap", "canvas", "sandstone"};
  for (std::int16_t type = 0; type < 4; ++type) {
    SCOPED_TRACE(names[type]);
    const GreyImage expected =
        decodeWithLibtiff(writeTemporary(std::string(names[type]) + ".tif", resourceBytes(type)));
    ASSERT_EQ(load(type, 100), 0);
    const GreyImage map = heightMap();
    EXPECT_EQ(map.width, 128);
    EXPECT_EQ(map.height, type == textureBrick ? 120 : 128);
    EXPECT_EQ(map.pixels, expected.pixels);
    releaseTexture();
  }
}

// Across the wrap the texture changes no more than between neighbours
// inside it, in either direction.
TEST_F(TextureSource, BuiltInTexturesTileWithoutASeam) {
  for (std::int16_t type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    ASSERT_EQ(load(type, 100), 0);
    const GreyImage map = heightMap();
    // The sums hold absolute differences between neighbours: columns in inside and seam, rows in
    // insideRows and seamRows.
    double inside = 0, seam = 0, insideRows = 0, seamRows = 0;
    for (int y = 0; y < map.height; ++y) {
      for (int x = 0; x + 1 < map.width; ++x) inside += std::abs(map.at(x + 1, y) - map.at(x, y));
      seam += std::abs(map.at(0, y) - map.at(map.width - 1, y));
    }
    for (int x = 0; x < map.width; ++x) {
      for (int y = 0; y + 1 < map.height; ++y) insideRows += std::abs(map.at(x, y + 1) - map.at(x, y));
      seamRows += std::abs(map.at(x, 0) - map.at(x, map.height - 1));
    }
    // The average step across the wrap may be at most 1.5 times the average step between
    // neighbours inside.
    EXPECT_LE(seam / map.height, 1.5 * inside / (map.height * (map.width - 1.0)));
    EXPECT_LE(seamRows / map.width, 1.5 * insideRows / (map.width * (map.height - 1.0)));
    releaseTexture();
  }
}

// The sizes are fixed case by case rather than by one product. Brick at 50 % gives 63 x 59 rather
// than 64 x 60, and at 200 % gives 255 x 239, while 73 % gives 93 x 87.
TEST_F(TextureSource, ScalingSetsTheHeightMapSize) {
  struct Case {
    std::int16_t type, scaling;
    int width, height;
  } cases[] = {{textureBrick, 50, 63, 59},     {textureBrick, 100, 128, 120},  {textureBrick, 200, 255, 239},
               {textureBurlap, 50, 63, 63},    {textureCanvas, 100, 128, 128}, {textureSandstone, 200, 255, 255},
               {textureCanvas, 101, 129, 129}, {textureBrick, 73, 93, 87}};
  for (const Case& c : cases) {
    ASSERT_EQ(load(c.type, c.scaling), 0);
    EXPECT_EQ(textureWidth(), c.width) << c.type << " at " << c.scaling;
    EXPECT_EQ(textureHeight(), c.height) << c.type << " at " << c.scaling;
    releaseTexture();
  }
}

TEST_F(TextureSource, ScaledTexturesAreTheWrappedResampling) {
  for (std::int16_t scaling : {50, 73, 200}) {
    // The 100 % map is loaded anew for each scaling, since only one texture is live at a time.
    ASSERT_EQ(load(textureBrick, 100), 0);
    const GreyImage original = heightMap();
    releaseTexture();
    ASSERT_EQ(load(textureBrick, scaling), 0);
    const GreyImage scaled = heightMap();
    // resampledWrap is the support file's own reference for the same interpolation.
    EXPECT_EQ(scaled.pixels, resampledWrap(original, scaled.width, scaled.height).pixels) << scaling;
    releaseTexture();
  }
}

// Two pixels 0 and 200 doubled: steps of half a pixel, the last one
// interpolating back towards the first pixel.
TEST(ResampleWrap, HandWorkedRow) {
  const std::uint8_t source[] = {0, 200};
  std::uint8_t out[4] = {};
  const std::uint8_t* sourceRows[] = {source};
  std::uint8_t* outRows[] = {out};
  // Each step is half a pixel, fraction 128. out[1] is (127 x 0 + 128 x 200) / 255 = 100. out[3]
  // sits on pixel 1, whose next pixel wraps to pixel 0: (127 x 200 + 128 x 0) / 255 = 99.
  resampleWrap(sourceRows, 2, 1, outRows, 4, 1);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 100, 200, 99}));
}

// 0 100 / 200 50 doubled both ways, worked by hand. Half steps give the
// fraction 128: weights 127 and 128 on one axis, and 63, 63, 63, 64
// (127 x 127 / 255, 128 x 127 / 255, 127 x 128 / 255, 128 x 128 / 255) on
// both; the last row and column lean back towards row and column 0. For
// example (1, 1): (63 x 0 + 63 x 100 + 63 x 200 + 64 x 50) / 255 = 86.
TEST(ResampleWrap, HandWorkedSquare) {
  const GreyImage source{2, 2, {0, 100, 200, 50}};
  const std::vector<std::uint8_t> expected{0,   50,  100, 49,   // row 0
                                           100, 86,  74,  87,   // between rows 0 and 1
                                           200, 124, 50,  125,  // row 1
                                           99,  86,  75,  86};  // between row 1 and row 0
  // resampleWrap takes arrays of row pointers, here pointing into single vectors.
  const std::uint8_t* sourceRows[] = {&source.pixels[0], &source.pixels[2]};
  std::vector<std::uint8_t> out(16);
  std::uint8_t* outRows[] = {&out[0], &out[4], &out[8], &out[12]};
  resampleWrap(sourceRows, 2, 2, outRows, 4, 4);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(resampledWrap(source, 4, 4).pixels, expected);  // the tests' own resampling agrees
}

// Canvas is 128 x 128 at 100 %.
TEST_F(TextureSource, TilingRepeatsRowsFromTheLeftEdgeAndWrapsRows) {
  ASSERT_EQ(load(textureCanvas, 100), 0);
  const GreyImage map = heightMap();
  std::vector<std::uint8_t> line(300), inverted(300);
  // Asking for row 300 wraps to row 300 % 128 = 44. Columns repeat every 128 from column 0, and
  // the inverted line must be the plain one subtracted from 255.
  fillTextureLine(line.data(), 300, 300, false);
  fillTextureLine(inverted.data(), 300, 300, true);
  for (int x = 0; x < 300; ++x) {
    ASSERT_EQ(line[x], map.at(x % 128, 44)) << x;
    ASSERT_EQ(inverted[x], 255 - line[x]) << x;
  }
}

// Each fixture decoded by libtiff is the expected map. Width and every byte must match, and no
// message may appear.
TEST_F(TextureSource, TextureFilesBecomeGrey) {
  for (const char* file :
       {"grey4_packbits.tif", "white1_huffman.tif", "palette8_lzw.tif", "rgb8_lzw_differenced.tif"}) {
    const GreyImage expected = decodeWithLibtiff(fixturePath(file));
    ASSERT_EQ(load(textureFile, 100, fixturePath(file)), 0) << file;
    const GreyImage map = heightMap();
    EXPECT_EQ(map.width, expected.width) << file;
    EXPECT_EQ(map.pixels, expected.pixels) << file;
    releaseTexture();
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(TextureSource, FilesThatCannotBeOpenedShowMessage320) {
  // Both an empty path and a missing file return 1 and show the not-opened text once each.
  EXPECT_EQ(load(textureFile, 100, ""), 1);
  EXPECT_EQ(load(textureFile, 100, ::testing::TempDir() + "no-such-texture.tif"), 1);
  EXPECT_EQ(messages, (std::vector<std::string>{kNotOpened, kNotOpened}));
}

// The refused fixtures are joined by a copy cut to its first 300 bytes and by five bytes of plain
// text. Each load returns 1 and shows the read message once.
TEST_F(TextureSource, FilesThatCannotBeReadShowMessage321) {
  const std::vector<std::uint8_t> whole = readBytes(fixturePath("rgb8_lzw.tif"));
  const std::vector<std::string> paths = {fixturePath("refused_two_samples.tif"),
                                          fixturePath("refused_16_bits.tif"),
                                          fixturePath("refused_planar.tif"),
                                          fixturePath("refused_tiles.tif"),
                                          writeTemporary("cut.tif", {whole.begin(), whole.begin() + 300}),
                                          writeTemporary("text.tif", {'h', 'e', 'l', 'l', 'o'})};
  for (const std::string& path : paths) EXPECT_EQ(load(textureFile, 150, path), 1) << path;
  EXPECT_EQ(messages, std::vector<std::string>(paths.size(), kNotRead));
}

// Every allocation of a load can fail: each failure shows one message and
// leaves nothing behind (the fixture checks the blocks; the sanitizer the file).
TEST_F(TextureSource, EveryAllocationFailureIsReportedAndReleased) {
  // The cases are two texture files, one at 150 %, and brick scaled to 50 %.
  struct Case {
    std::int16_t type, scaling;
    std::string path;
  } cases[] = {{textureFile, 150, fixturePath("rgb8_lzw.tif")},
               {textureFile, 100, fixturePath("white1_huffman.tif")},
               {textureBrick, 50, ""}};
  for (const Case& c : cases) {
    int n = 1;
    // Allocation n is made to fail, with n counted up from 1. The loop ends at the first n that
    // the load never reaches, where it succeeds.
    for (; loadFailingAt(n, c.type, c.scaling, c.path) != 0; ++n) {
      ASSERT_EQ(messages.size(), 1u) << "allocation " << n;
      // A failed allocation shows the memory message, though a file load may show the read message
      // instead.
      EXPECT_TRUE(messages[0] == kNoMemory || (c.type == textureFile && messages[0] == kNotRead)) << messages[0];
      EXPECT_EQ(platform::test::liveBlockCount(), baseline) << "allocation " << n;
      messages.clear();
    }
    // n above 2 means at least two allocations were failed one after the other before a load
    // succeeded.
    EXPECT_GT(n, 2) << c.path;
    EXPECT_TRUE(messages.empty());
    // Only the final, successful load is still held, and it is released before the next case.
    releaseTexture();
  }
}

TEST(TextureFileChoice, FilterIsTheStringSplitAtItsLastCharacter) {
  char filter[textureFilterBytes];
  ASSERT_TRUE(buildTextureFilter(filter));
  // buildTextureFilter must return true and fill the first 11 bytes with "tif", "*.tif" and an
  // extra NUL, each string ending in its own NUL.
  EXPECT_EQ(std::string(filter, 11), std::string("tif\0*.tif\0\0", 11));
}

}  // namespace
}  // namespace tessary::testkit
