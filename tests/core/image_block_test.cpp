// In-memory TIFF images, read back by libtiff as files.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/image_block.h"
#include "core/little_endian.h"
#include "platform/platform.h"

namespace tessary {
namespace {

// One parameterised run: the name labels the test and its temporary file, expectedStrips is the
// strip count libtiff must report, and the two trailing fields default so that most cases give
// only five values.
struct Case {
  const char* name;
  int width, height, kind, expectedStrips;
  std::int32_t rowsPerStrip = automaticStrips;
  int bits = 8;
};

// Makes gtest print a case as its name alone in failure messages and test lists.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ImageBlockTest : public ::testing::TestWithParam<Case> {};

// Writes the block to a file and opens it with libtiff.
TIFF* openWithLibtiff(const std::uint8_t* bytes, std::uint32_t size, const std::string& path) {
  // libtiff opens images by path, so the block's bytes are written out whole to a file first and
  // then reopened read-only.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes, 1, size, file);
  std::fclose(file);
  TIFFSetWarningHandler(nullptr);  // the directory keeps its own tag order
  return TIFFOpen(path.c_str(), "r");
}

// Builds 256 four-byte entries with red = i, green = 255 - i, blue = i / 2 and the fourth byte
// left zero, so every channel of every entry can be told apart when the colour map is read back.
std::vector<std::uint8_t> paletteEntries() {
  std::vector<std::uint8_t> palette(256 * 4);
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = static_cast<std::uint8_t>(i);
    palette[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    palette[4 * i + 2] = static_cast<std::uint8_t>(i / 2);
  }
  return palette;
}

TEST_P(ImageBlockTest, LibtiffReadsThePixelsWrittenThroughTheRowTable) {
  const Case& c = GetParam();
  // Grey and palette pixels have one sample and RGB pixels have three.
  const int samples = c.kind == imageKindRgb ? 3 : 1;
  // Rounds the packed bits of a row up to whole bytes: 37 one-bit pixels are 37 bits, (37 + 7) / 8
  // = 5 bytes, and 13 RGB pixels at 4 bits are 156 bits, 20 bytes.
  const int rowBytes = (c.width * samples * c.bits + 7) / 8;
  const std::vector<std::uint8_t> palette = paletteEntries();
  // A palette is passed only for the palette kind, and the final false asks for no white fill; the
  // two 72s land in the header as the resolutions checked in HeaderAndDirectoryLayout.
  platform::MemoryHandle block = createImageBlock(c.width, c.height, c.kind, c.bits, c.rowsPerStrip, 72, 72,
                                                  c.kind == imageKindPalette ? palette.data() : nullptr, false);
  ASSERT_NE(block, nullptr);
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(block));
  const std::uint32_t size = platform::memorySize(block);
  // The arguments after the size are first column, row count and first row, as
  // RowTableStartsAtTheGivenRowAndColumn shows, so this asks for every row from its first byte.
  platform::MemoryHandle table = buildRowTable(image, size, 0, c.height, 0);
  ASSERT_NE(table, nullptr);
  auto** rows = static_cast<std::uint8_t**>(platform::lockMemory(table));
  // Writes only through the table's row pointers, so libtiff reading the same bytes proves the
  // pointers land where the strip offsets say; the pattern x * 7 + y * 13 wraps at 256.
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < rowBytes; ++x) rows[y][x] = static_cast<std::uint8_t>(x * 7 + y * 13);
  }

  // Each case writes its own file, named after the case.
  const std::string path = ::testing::TempDir() + "image_block_" + c.name + ".tif";
  TIFF* tiff = openWithLibtiff(image, size, path);
  ASSERT_NE(tiff, nullptr);
  std::uint32_t width = 0, height = 0;
  std::uint16_t photometric = 0, spp = 0, bits = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  EXPECT_EQ(width, static_cast<std::uint32_t>(c.width));
  EXPECT_EQ(height, static_cast<std::uint32_t>(c.height));
  EXPECT_EQ(photometric, c.kind == imageKindGrey ? PHOTOMETRIC_MINISBLACK
                         : c.kind == imageKindRgb ? PHOTOMETRIC_RGB
                                                  : PHOTOMETRIC_PALETTE);
  EXPECT_EQ(spp, samples);
  EXPECT_EQ(bits, c.bits);
  // The automatic cases match strips of at most 8192 pixel bytes: 300 x 100 grey is 30000 bytes, 4
  // strips. The explicit ones follow the rows given: 10 rows at 3 a strip make 4, and 50 or -5
  // rows a strip over 6 rows make 1.
  EXPECT_EQ(TIFFNumberOfStrips(tiff), static_cast<std::uint32_t>(c.expectedStrips));
  // Asserted, not expected, because the buffer below is sized by rowBytes and each scanline read
  // fills TIFFScanlineSize bytes.
  ASSERT_EQ(TIFFScanlineSize(tiff), rowBytes);
  std::vector<std::uint8_t> line(rowBytes);
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(tiff, line.data(), y), 1);
    for (int x = 0; x < rowBytes; ++x) {
      ASSERT_EQ(line[x], static_cast<std::uint8_t>(x * 7 + y * 13)) << "row " << y << " byte " << x;
    }
  }
  // libtiff gives 16-bit colour map entries, so each 8-bit palette value comes back times 256.
  // Only the first 1 << bits entries are checked: 16 for four bits, 256 for eight.
  if (c.kind == imageKindPalette) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue), 1);
    for (int i = 0; i < 1 << c.bits; ++i) {
      EXPECT_EQ(red[i], i * 256) << i;
      EXPECT_EQ(green[i], (255 - i) * 256) << i;
      EXPECT_EQ(blue[i], i / 2 * 256) << i;
    }
  }
  // The file is closed before it is removed, and each handle is unlocked before it is freed.
  TIFFClose(tiff);
  std::remove(path.c_str());
  platform::unlockMemory(table);
  platform::freeMemory(table);
  platform::unlockMemory(block);
  platform::freeMemory(block);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageBlockTest,
                         ::testing::Values(Case{"grey_one_strip", 30, 20, imageKindGrey, 1},
                                           Case{"grey_strips", 300, 100, imageKindGrey, 4},
                                           Case{"rgb_one_strip", 20, 10, imageKindRgb, 1},
                                           Case{"rgb_strips", 200, 90, imageKindRgb, 7},
                                           Case{"palette_one_strip", 16, 16, imageKindPalette, 1},
                                           Case{"palette_strips", 100, 200, imageKindPalette, 3},
                                           // Rows per strip given by the caller.
                                           Case{"grey_three_rows_a_strip", 20, 10, imageKindGrey, 4, 3},
                                           Case{"rgb_seven_rows_a_strip", 50, 23, imageKindRgb, 4, 7},
                                           Case{"more_rows_a_strip_than_rows", 10, 6, imageKindGrey, 1, 50},
                                           Case{"negative_rows_a_strip", 10, 6, imageKindGrey, 1, -5},
                                           // Samples packed below a byte, rows ending mid-byte.
                                           Case{"grey_one_bit", 37, 9, imageKindGrey, 1, automaticStrips, 1},
                                           Case{"grey_two_bits", 11, 3, imageKindGrey, 1, automaticStrips, 2},
                                           Case{"rgb_four_bits", 13, 7, imageKindRgb, 1, automaticStrips, 4},
                                           Case{"palette_four_bits", 21, 5, imageKindPalette, 1, automaticStrips, 4},
                                           Case{"grey_one_bit_strips", 1000, 100, imageKindGrey, 2, automaticStrips,
                                                1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero and negative sizes and depths of 0, 9 and 16 bits all yield a null handle rather than a
// block.
TEST(ImageBlock, SizesAndDepthsOutsideTheFormatAreRefused) {
  const struct {
    int width, height, bits;
  } cases[] = {{0, 5, 8}, {5, 0, 8}, {-3, 5, 8}, {5, 5, 0}, {5, 5, 9}, {5, 5, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(createImageBlock(c.width, c.height, imageKindGrey, c.bits, automaticStrips, 72, 72, nullptr, false),
              nullptr)
        << c.width << " x " << c.height << " at " << c.bits << " bits";
  }
}

TEST(ImageBlock, ExactlyOneStripOfPixelsHasNoStripArrays) {
  // 64 x 128 grey pixels are exactly 8192 bytes.
  platform::MemoryHandle block = createImageBlock(64, 128, imageKindGrey, 8, automaticStrips, 72, 72, nullptr, false);
  ASSERT_NE(block, nullptr);
  // The pixels start at 186: the 24 bytes before the directory, a 2-byte entry count, 13 entries
  // of 12 bytes and a 4-byte next-directory offset, 24 + 2 + 156 + 4 = 186.
  EXPECT_EQ(platform::memorySize(block), 186u + 8192u);
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(block));
  // StripOffsets (entry 8 of 13) holds the pixel start itself.
  const std::uint8_t* stripOffsets = image + 24 + 2 + 7 * 12;
  EXPECT_EQ(getLe16(stripOffsets), 273);
  // A count of one with the value 186 means the offset sits in the entry itself, right after the
  // directory, with no offset array.
  EXPECT_EQ(getLe32(stripOffsets + 4), 1u);
  EXPECT_EQ(getLe32(stripOffsets + 8), 186u);
  platform::unlockMemory(block);
  platform::freeMemory(block);
}

// Resolutions 72 and 96 are passed so the two header values at bytes 8 and 16 can be told apart.
TEST(ImageBlock, HeaderAndDirectoryLayout) {
  platform::MemoryHandle block = createImageBlock(10, 10, imageKindRgb, 8, automaticStrips, 72, 96, nullptr, false);
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(block));
  // 'I' marks little-endian byte order, and 42 follows it.
  EXPECT_EQ(image[0], 'I');
  EXPECT_EQ(getLe16(image + 2), 42);
  EXPECT_EQ(getLe32(image + 4), 24u);
  EXPECT_EQ(getLe32(image + 8), 72u);
  EXPECT_EQ(getLe32(image + 16), 96u);
  EXPECT_EQ(getLe16(image + 24), 13);
  // The tags are checked in exactly this order, with 296 placed ahead of 273.
  const std::uint16_t order[] = {254, 256, 257, 258, 259, 262, 296, 273, 277, 278, 279, 282, 283};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(getLe16(image + 26 + 12 * i), order[i]);
  EXPECT_EQ(getLe32(image + 182), 0u);  // no next directory; the directory ends at 186
  EXPECT_EQ(getLe16(image + 186), 8);   // the three BitsPerSample values follow
  platform::unlockMemory(block);
  platform::freeMemory(block);
}

// A palette kind without a palette yields null. With the fill flag the 8 x 8 grey pixels span
// bytes 186 to 249, and both ends read 255.
TEST(ImageBlock, PaletteKindNeedsAPaletteAndFillWhiteFillsEveryByte) {
  EXPECT_EQ(createImageBlock(8, 8, imageKindPalette, 8, automaticStrips, 72, 72, nullptr, false), nullptr);
  platform::MemoryHandle block = createImageBlock(8, 8, imageKindGrey, 8, automaticStrips, 72, 72, nullptr, true);
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(block));
  EXPECT_EQ(image[186], 255);
  EXPECT_EQ(image[186 + 63], 255);
  platform::unlockMemory(block);
  platform::freeMemory(block);
}

TEST(ImageBlock, RowTableStartsAtTheGivenRowAndColumn) {
  // 300 RGB pixels make 900-byte rows, so a column maps to three bytes.
  platform::MemoryHandle block = createImageBlock(300, 100, imageKindRgb, 8, automaticStrips, 72, 72, nullptr, false);
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(block));
  const std::uint32_t size = platform::memorySize(block);
  platform::MemoryHandle whole = buildRowTable(image, size, 0, 100, 0);
  platform::MemoryHandle part = buildRowTable(image, size, 5, 10, 40);
  auto** wholeRows = static_cast<std::uint8_t**>(platform::lockMemory(whole));
  auto** partRows = static_cast<std::uint8_t**>(platform::lockMemory(part));
  // Column 5 is 15 bytes into the row, and row r of the part is row 40 + r of the whole.
  for (int r = 0; r < 10; ++r) EXPECT_EQ(partRows[r], wholeRows[40 + r] + 15);
  // Rows beyond the image are refused rather than pointing outside it.
  EXPECT_EQ(buildRowTable(image, size, 0, 10, 95), nullptr);
  // A size of 100 bytes is under the 186-byte header, so not even one row fits.
  EXPECT_EQ(buildRowTable(image, 100, 0, 1, 0), nullptr);
  // A first column beyond the row is refused; the last one is taken.
  platform::MemoryHandle lastColumn = buildRowTable(image, size, 299, 100, 0);
  ASSERT_NE(lastColumn, nullptr);
  // Column 299 starts 299 * 3 = 897 bytes into the row.
  EXPECT_EQ(static_cast<std::uint8_t**>(platform::lockMemory(lastColumn))[99], wholeRows[99] + 897);
  platform::unlockMemory(lastColumn);
  platform::freeMemory(lastColumn);
  // Column 301 lies beyond the 300-pixel row; column 300 is not tried here.
  EXPECT_EQ(buildRowTable(image, size, 301, 1, 0), nullptr);
  // So is a row count whose table size would wrap in 32 bits.
  EXPECT_EQ(buildRowTable(image, size, 0, (1 << 29) + 1, 0), nullptr);
  // lastColumn was already released above, so only these three remain.
  for (platform::MemoryHandle handle : {whole, part, block}) {
    platform::unlockMemory(handle);
    platform::freeMemory(handle);
  }
}

// 100 x 91 grey pixels make two strips of 46 rows, the second holding 45:
// row 91 lies inside the second strip's range but past the image's end, and
// a row cut short by the size given is refused as well.
TEST(ImageBlock, RowsPastTheEndOfTheImageAreRefused) {
  platform::MemoryHandle block = createImageBlock(100, 91, imageKindGrey, 8, automaticStrips, 72, 72, nullptr, false);
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(block));
  const std::uint32_t size = platform::memorySize(block);
  // Two strips bring two 4-byte offsets and two 4-byte byte counts, 16 bytes in all, between the
  // directory and the 9100 pixel bytes.
  ASSERT_EQ(size, 186u + 2 * 8 + 9100);
  // Index 9 is the tenth entry, and its value field sits 8 bytes into it.
  ASSERT_EQ(getLe32(image + 26 + 9 * 12 + 8), 46u);  // RowsPerStrip, entry 10 of 13
  platform::MemoryHandle lastRow = buildRowTable(image, size, 0, 1, 90);
  ASSERT_NE(lastRow, nullptr);
  // Row 90 is the last row, so it is the final 100 bytes of the block.
  EXPECT_EQ(static_cast<std::uint8_t**>(platform::lockMemory(lastRow))[0], image + size - 100);
  EXPECT_EQ(buildRowTable(image, size, 0, 1, 91), nullptr);
  // Two rows from row 90 would need row 91.
  EXPECT_EQ(buildRowTable(image, size, 0, 2, 90), nullptr);
  // One byte less cuts row 90 short.
  EXPECT_EQ(buildRowTable(image, size - 1, 0, 1, 90), nullptr);
  platform::unlockMemory(lastRow);
  platform::freeMemory(lastRow);
  platform::unlockMemory(block);
  platform::freeMemory(block);
}

}  // namespace
}  // namespace tessary
