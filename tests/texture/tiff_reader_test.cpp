// The TIFF reader against libtiff's own decoding of real files, and against
// hand-built files that are wrong in one way each.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/test_hooks.h"
#include "tests/texture/texture_support.h"
#include "tests/texture/tiff_builder.h"
#include "texture/tiff_reader.h"

namespace tessary::testkit {
namespace {

// The handle passed to readMemory; it only points at the bytes, which must outlive the read.
struct Memory {
  const std::vector<std::uint8_t>* bytes;
};

int readMemory(void* handle, std::uint32_t offset, void* buffer, std::uint32_t count) {
  const std::vector<std::uint8_t>& bytes = *static_cast<Memory*>(handle)->bytes;
  // The check is written as a subtraction so that offset + count cannot overflow 32 bits. A range
  // ending exactly at the file's end is accepted, and any range reaching past it fails with
  // tiffReadFailed.
  if (offset > bytes.size() || bytes.size() - offset < count) return tiffReadFailed;
  std::memcpy(buffer, bytes.data() + offset, count);
  return tiffOk;
}

// The rows the reader hands out, as they come.
struct Collected {
  // This is filled by readTiffInfo and passed unchanged to readTiffRows.
  TiffDescription description{};
  std::vector<std::vector<std::uint8_t>> rows;
  int stopAfter = -1;  // progress answers 0 after this many rows
};

// stopWhenAsked gets no context, so it reaches the current Collected through this pointer. readAll
// sets it only while rows are being read.
Collected* collecting = nullptr;

int collectRow(void* context, std::int32_t row, const std::uint8_t* pixels) {
  auto& collected = *static_cast<Collected*>(context);
  // Rows must arrive in order from 0, one call per row.
  EXPECT_EQ(row, static_cast<std::int32_t>(collected.rows.size()));
  // RGB rows hold 4 bytes per pixel and the other kinds 1 byte. Returning 0 lets the read go on.
  const int bytes = collected.description.width * (collected.description.pixelKind == tiffRgb ? 4 : 1);
  collected.rows.emplace_back(pixels, pixels + bytes);
  return 0;
}

int stopWhenAsked(std::int32_t done, std::int32_t) {
  // With stopAfter at 3, progress answers 0 once 3 rows are done. The default of -1 never stops
  // the read.
  return collecting->stopAfter >= 0 && done >= collecting->stopAfter ? 0 : 1;
}

// Both passes over the bytes; the first error, or 0.
int readAll(const std::vector<std::uint8_t>& bytes, Collected& collected) {
  Memory memory{&bytes};
  int error = readTiffInfo(readMemory, &memory, collected.description);
  collecting = &collected;
  // Rows are read only after the description pass succeeds, so an error in the first pass is
  // returned as it is.
  if (error == tiffOk) {
    error = readTiffRows(readMemory, &memory, collected.description, collectRow, &collected, stopWhenAsked);
  }
  collecting = nullptr;
  return error;
}

int readAll(const std::vector<std::uint8_t>& bytes) {
  Collected collected;
  return readAll(bytes, collected);
}

std::vector<std::string> validFixtures() {
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(TESSARY_TEXTURE_FIXTURES)) {
    const std::string name = file.path().filename().string();
    // rfind at position 0 tests for the prefix, so refused_ files are left to their own test.
    if (file.path().extension() == ".tif" && name.rfind("refused_", 0) != 0) names.push_back(name);
  }
  // The directory's order is unspecified; sorting keeps the parameters and test names stable.
  std::sort(names.begin(), names.end());
  return names;
}

class ValidFixture : public ::testing::TestWithParam<std::string> {};

// Reader rows in the form the texture engine converts, turned to grey the
// way libtiff's rows are turned in decodeWithLibtiff.
TEST_P(ValidFixture, DecodesToLibtiffsPixels) {
  const std::string path = fixturePath(GetParam());
  const GreyImage expected = decodeWithLibtiff(path);
  ASSERT_GT(expected.width, 0);
  Collected collected;
  ASSERT_EQ(readAll(readBytes(path), collected), tiffOk);
  const TiffDescription& d = collected.description;
  ASSERT_EQ(d.width, expected.width);
  ASSERT_EQ(d.height, expected.height);
  ASSERT_EQ(collected.rows.size(), static_cast<std::size_t>(expected.height));
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const std::uint8_t* p = collected.rows[y].data();
      int grey = p[x];
      // These are the same luminance weights decodeWithLibtiff uses for RGB; the fourth byte of
      // each RGB pixel is ignored.
      if (d.pixelKind == tiffRgb) grey = (77 * p[4 * x] + 150 * p[4 * x + 1] + 28 * p[4 * x + 2]) / 255;
      if (d.pixelKind == tiffPalette) {
        // A palette pixel's byte indexes the description's colour table, whose first three bytes
        // are weighted like RGB.
        const std::uint8_t* c = d.palette[p[x]];
        grey = (77 * c[0] + 150 * c[1] + 28 * c[2]) / 255;
      }
      ASSERT_EQ(grey, expected.at(x, y)) << "pixel " << x << ", " << y;
    }
  }
}

// A shorter copy of the file is refused unless all it lost are bytes the
// reader does not use (resolutions, later pages): then it reads the same.
TEST_P(ValidFixture, TruncationsAreRefusedOrLoseNothing) {
  const std::vector<std::uint8_t> whole = readBytes(fixturePath(GetParam()));
  Collected complete;
  ASSERT_EQ(readAll(whole, complete), tiffOk);
  int refused = 0;
  // The step is 37 bytes until the last 200 bytes, which are cut one by one. For 1000 bytes, the
  // sizes go 0, 37 ... 777, then 814, 815 ... 999. Size 0 is always tried, so at least one read is
  // refused.
  for (std::size_t size = 0; size < whole.size(); size += size + 200 < whole.size() ? 37 : 1) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    Collected collected;
    if (readAll(cut, collected) != tiffOk) {
      ++refused;
    } else {
      EXPECT_EQ(collected.rows, complete.rows) << "cut to " << size << " bytes";
    }
  }
  EXPECT_GT(refused, 0);
}

// Test names are the file names without their four-character ".tif".
INSTANTIATE_TEST_SUITE_P(Fixtures, ValidFixture, ::testing::ValuesIn(validFixtures()),
                         [](const auto& info) { return info.param.substr(0, info.param.size() - 4); });

TEST(TiffReader, DescribesKindDepthAndPalette) {
  struct Case {
    const char* file;
    int pixelKind, bitsPerPixel;
  } cases[] = {{"grey8_none.tif", tiffGrey, 8},
               {"white1_huffman.tif", tiffGrey, 1},
               {"palette4_lzw.tif", tiffPalette, 4},
               {"rgb8_packbits.tif", tiffRgb, 24},
               {"rgb1_none.tif", tiffRgb, 3}};
  for (const Case& c : cases) {
    Collected collected;
    const std::vector<std::uint8_t> bytes = readBytes(fixturePath(c.file));
    Memory memory{&bytes};
    ASSERT_EQ(readTiffInfo(readMemory, &memory, collected.description), tiffOk) << c.file;
    EXPECT_EQ(collected.description.pixelKind, c.pixelKind) << c.file;
    EXPECT_EQ(collected.description.bitsPerPixel, c.bitsPerPixel) << c.file;
  }
  // The fixture's colour map: entry i holds ((97 i + 13) mod 256) x 257 as red.
  Collected palette;
  const std::vector<std::uint8_t> bytes = readBytes(fixturePath("palette8_none.tif"));
  Memory memory{&bytes};
  ASSERT_EQ(readTiffInfo(readMemory, &memory, palette.description), tiffOk);
  // Each 16-bit map value is v × 257, which has v in both bytes, so the expected colour byte is v.
  // The fourth byte of each entry stays 0.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(palette.description.palette[i][0], (97 * i + 13) % 256);
    EXPECT_EQ(palette.description.palette[i][1], (53 * i + 101) % 256);
    EXPECT_EQ(palette.description.palette[i][2], (29 * i + 7) % 256);
    EXPECT_EQ(palette.description.palette[i][3], 0);
  }
}

TEST(TiffReader, TakesTheFullImageAfterAReducedOneAndTheFirstPage) {
  for (const char* file : {"reduced_first.tif", "two_pages.tif"}) {
    Collected collected;
    ASSERT_EQ(readAll(readBytes(fixturePath(file)), collected), tiffOk) << file;
    // Both fixtures hold a 37 x 23 grey image: one after a reduced directory, the other as its
    // first page.
    EXPECT_EQ(collected.description.width, 37) << file;
    EXPECT_EQ(collected.description.height, 23) << file;
    EXPECT_EQ(collected.description.pixelKind, tiffGrey) << file;
  }
}

TEST(TiffReader, RefusesWhatItDoesNotRead) {
  struct Case {
    const char* file;
    int error;
  } cases[] = {{"refused_two_samples.tif", tiffUnsupported},
               {"refused_16_bits.tif", tiffUnsupported},
               {"refused_planar.tif", tiffUnsupported},
               {"refused_tiles.tif", tiffBadStructure}};
  // A tiled file is a structure error, not an unsupported one.
  for (const Case& c : cases) EXPECT_EQ(readAll(readBytes(fixturePath(c.file))), c.error) << c.file;
}

TEST(TiffReader, ProgressCanStopTheReadAndTheSinkCanRefuseARow) {
  const std::vector<std::uint8_t> bytes = readBytes(fixturePath("grey8_lzw.tif"));
  Collected collected;
  collected.stopAfter = 3;
  // The read stops with tiffStopped after exactly the three rows progress allowed.
  EXPECT_EQ(readAll(bytes, collected), tiffStopped);
  EXPECT_EQ(collected.rows.size(), 3u);

  Memory memory{&bytes};
  // A nonzero answer from the sink ends the read and is returned as it is. The description from
  // the first read is reused, and a null context and a null progress are accepted.
  auto refuse = [](void*, std::int32_t row, const std::uint8_t*) { return row == 5 ? 77 : 0; };
  EXPECT_EQ(readTiffRows(readMemory, &memory, collected.description, refuse, nullptr, nullptr), 77);
}

// A grey image of `width` x 1 whose one strip holds `data`.
std::vector<std::uint8_t> oneStrip(std::uint32_t compression, std::uint32_t width, std::vector<std::uint8_t> data,
                                   std::uint32_t bits = 8, std::uint32_t height = 1) {
  ImageLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bits = bits;
  layout.compression = compression;
  // One strip holds every row, so data and rows per strip always agree.
  layout.rowsPerStrip = height;
  return imageBuilder(layout, {std::move(data)}).build();
}

std::vector<std::uint8_t> lzwCodes(std::initializer_list<std::uint32_t> codes) {
  BitWriter writer;
  // Every code is 9 bits, which holds only while the table stays small.
  for (std::uint32_t code : codes) writer.put(code, 9);
  return writer.bytes();
}

// Literal codes without a clear code until the table would need 13-bit codes.
std::vector<std::uint8_t> lzwPastTwelveBits() {
  BitWriter writer;
  // After the clear code, the first literal adds no table entry; each later one adds one. 3839
  // entries take next from 258 to 4097, past the 4096 codes that 12 bits can name.
  writer.put(256, 9);
  std::uint32_t next = 258;
  for (int i = 0; i < 3840; ++i) {
    // The width steps up one code before the table reaches 512, 1024 and 2048.
    const int width = next < 511 ? 9 : next < 1023 ? 10 : next < 2047 ? 11 : 12;
    writer.put(static_cast<std::uint32_t>(i % 256), width);
    if (i > 0) ++next;
  }
  return writer.bytes();
}

std::vector<std::uint8_t> huffmanBits(const char* bits) {
  BitWriter writer;
  writer.put(bits);
  return writer.bytes();
}

std::vector<std::uint8_t> withEntry(std::function<void(TiffBuilder&)> change) {
  ImageLayout layout;
  // The default layout is 4 x 2, 8-bit grey, one row per strip, with the strips at 8 and 12.
  // change runs before build, so the directory shows it.
  TiffBuilder builder = imageBuilder(layout, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  change(builder);
  return builder.build();
}

// Sets `tag` to RATIONAL values (numerator, denominator) held after the data.
void setRationals(TiffBuilder& builder, std::uint16_t tag,
                  std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values) {
  std::vector<std::uint8_t> bytes;
  for (const auto& [numerator, denominator] : values) {
    // Pairs are written in the builder's byte order. Eight bytes never fit inline, so the value
    // field always holds an offset.
    builder.put32(bytes, numerator);
    builder.put32(bytes, denominator);
  }
  // set would write a denominator of 1; setRaw allows any denominator.
  builder.setRaw(tag, tiffRational, static_cast<std::uint32_t>(values.size()), builder.addData(bytes));
}

struct BrokenCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> file;
  int error;
};

// GoogleTest prints a parameter through this overload, so failures name the case instead of
// dumping its bytes.
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, EndsInItsErrorCode) { EXPECT_EQ(readAll(GetParam().file()), GetParam().error); }

// Each case breaks one thing in an otherwise valid file and names the error code the read must end
// in.
const BrokenCase brokenCases[] = {
    {"Empty", [] { return std::vector<std::uint8_t>{}; }, tiffReadFailed},
    {"NoByteOrder", [] { return std::vector<std::uint8_t>{'I', 'M', 42, 0, 8, 0, 0, 0}; }, tiffBadStructure},
    {"NotVersion42", [] { return std::vector<std::uint8_t>{'I', 'I', 43, 0, 8, 0, 0, 0}; }, tiffBadStructure},
    {"WidthOf2To29", [] { return withEntry([](TiffBuilder& b) { b.set(256, tiffLong, {1u << 29}); }); }, tiffBadSize},
    {"NegativeHeight", [] { return withEntry([](TiffBuilder& b) { b.set(257, tiffLong, {0x80000000u}); }); },
     tiffBadSize},
    {"ZeroWidth", [] { return withEntry([](TiffBuilder& b) { b.set(256, tiffLong, {0}); }); }, tiffBadStructure},
    {"ThreeBitSamples", [] { return withEntry([](TiffBuilder& b) { b.set(258, tiffShort, {3}); }); }, tiffUnsupported},
    {"UnequalSamples",
     [] {
       return withEntry([](TiffBuilder& b) {
         b.set(277, tiffShort, {3});
         b.set(262, tiffShort, {2});
         b.set(258, tiffShort, {8, 8, 4});
       });
     },
     tiffUnsupported},
    {"JpegCompression", [] { return withEntry([](TiffBuilder& b) { b.set(259, tiffShort, {7}); }); }, tiffUnsupported},
    {"Photometric5", [] { return withEntry([](TiffBuilder& b) { b.set(262, tiffShort, {5}); }); }, tiffUnsupported},
    {"FillOrder2", [] { return withEntry([](TiffBuilder& b) { b.set(266, tiffShort, {2}); }); }, tiffUnsupported},
    {"Orientation3", [] { return withEntry([](TiffBuilder& b) { b.set(274, tiffShort, {3}); }); }, tiffUnsupported},
    {"Predictor3", [] { return withEntry([](TiffBuilder& b) { b.set(317, tiffShort, {3}); }); }, tiffUnsupported},
    {"FloatWidth", [] { return withEntry([](TiffBuilder& b) { b.setRaw(256, 11, 1, 4); }); }, tiffUnsupported},
    {"WidthWithoutValue", [] { return withEntry([](TiffBuilder& b) { b.setRaw(256, tiffLong, 0, 0); }); },
     tiffBadStructure},
    {"NegativeCount", [] { return withEntry([](TiffBuilder& b) { b.setRaw(273, tiffLong, 0x80000000u, 8); }); },
     tiffNegativeSize},
    {"OffsetsPastTheEnd", [] { return withEntry([](TiffBuilder& b) { b.setRaw(273, tiffLong, 1000000, 8); }); },
     tiffReadFailed},
    // 0x30000000 SHORTs fit in a block as read (0x60000000 bytes), but not
    // once each is widened to 32 bits.
    {"OffsetsTooManyToWiden", [] { return withEntry([](TiffBuilder& b) { b.setRaw(273, tiffShort, 0x30000000, 8); }); },
     tiffOutOfMemory},
    // Two LONGs at 0xFFFFFFFC end past the last offset a file can have.
    {"OffsetsPastFourGigabytes",
     [] { return withEntry([](TiffBuilder& b) { b.setRaw(273, tiffLong, 2, 0xFFFFFFFCu); }); }, tiffSeekFailed},
    {"WidthOverZero", [] { return withEntry([](TiffBuilder& b) { setRationals(b, 256, {{8, 0}}); }); },
     tiffBadStructure},
    {"OffsetsMissing", [] { return withEntry([](TiffBuilder& b) { b.remove(273); }); }, tiffBadStructure},
    {"OneOffsetTooFew", [] { return withEntry([](TiffBuilder& b) { b.set(273, tiffLong, {8}); }); }, tiffBadStructure},
    {"RowsPerStripZero", [] { return withEntry([](TiffBuilder& b) { b.set(278, tiffLong, {0}); }); }, tiffBadStructure},
    {"PaletteWithoutColorMap", [] { return withEntry([](TiffBuilder& b) { b.set(262, tiffShort, {3}); }); },
     tiffBadStructure},
    {"RgbWithOneSample", [] { return withEntry([](TiffBuilder& b) { b.set(262, tiffShort, {2}); }); },
     tiffNoConversion},
    {"UncompressedRowPastTheEnd", [] { return withEntry([](TiffBuilder& b) {
                                         b.set(273, tiffLong, {8, 900});
                                       }); },
     tiffReadFailed},
    {"CompressedWithoutCounts",
     [] {
       return withEntry([](TiffBuilder& b) {
         b.set(259, tiffShort, {32773});
         b.remove(279);
       });
     },
     tiffBadStructure},
    {"CompressedWithZeroCounts",
     [] {
       return withEntry([](TiffBuilder& b) {
         b.set(259, tiffShort, {32773});
         b.set(279, tiffLong, {0, 0});
       });
     },
     tiffBadStructure},
    {"StripPastTheEnd",
     [] {
       return withEntry([](TiffBuilder& b) {
         b.set(259, tiffShort, {32773});
         b.set(279, tiffLong, {4, 5000});
       });
     },
     tiffReadFailed},
    // A strip of 2^31 bytes is a negative size for the strip buffer.
    {"StripOfTwoGigabytes",
     [] {
       return withEntry([](TiffBuilder& b) {
         b.set(259, tiffShort, {32773});
         b.set(279, tiffLong, {4, 0x80000000u});
       });
     },
     tiffNegativeSize},
    {"DirectoryLoopsOnItself",
     [] {
       std::vector<std::uint8_t> bytes = withEntry([](TiffBuilder&) {});
       // The file is small and little-endian, so the two low bytes hold the whole directory
       // offset.
       const std::uint32_t directory = bytes[4] | bytes[5] << 8;
       // The last four bytes are the next-directory field; pointing it at its own directory makes
       // the chain a loop.
       for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(directory >> (8 * i));
       return bytes;
     },
     tiffBadStructure},
    {"TwoDirectoriesLoop",
     [] {
       // The second directory is empty and points back to the first.
       std::vector<std::uint8_t> bytes = withEntry([](TiffBuilder&) {});
       // The directory size, 2 + 12n + 4, is even, so the appended directory also starts on an
       // even offset.
       const std::uint32_t first = bytes[4] | bytes[5] << 8, second = static_cast<std::uint32_t>(bytes.size());
       for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(second >> (8 * i));
       const std::uint8_t empty[] = {0, 0, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
                                     0, 0};
       bytes.insert(bytes.end(), std::begin(empty), std::end(empty));
       return bytes;
     },
     tiffBadStructure},
    {"LzwCodeBeyondTheTable",
     [] {
       // After a clear, the next free code is 258, so 300 names no entry.
       return oneStrip(5, 4, lzwCodes({256, 300, 1, 2}));
     },
     tiffCorruptData},
    {"LzwEndBeforeTheStripIsFull",
     [] {
       // Code 257 ends the data after two of the four pixels.
       return oneStrip(5, 4, lzwCodes({256, 65, 66, 257}));
     },
     tiffCorruptData},
    {"LzwStringPastTheStrip",
     [] {
       // 258 is the entry 65, 66 added by the second code, so the strip would get 4 bytes for 3
       // pixels.
       return oneStrip(5, 3, lzwCodes({256, 65, 66, 258}));
     },
     tiffCorruptData},
    {"LzwCodesBeyondTwelveBits", [] { return oneStrip(5, 5000, lzwPastTwelveBits()); }, tiffCorruptData},
    {"LzwDataEndsEarly",
     [] {
       // The codes stop after two of the four pixels with no end code.
       return oneStrip(5, 4, lzwCodes({256, 65, 66}));
     },
     tiffCorruptData},
    {"PackBitsRepeatPastTheRowEnd",
     [] {
       // Read as signed, 0xFB is -5, which repeats the next byte 6 times in a row of 4.
       return oneStrip(32773, 4, {0xFB, 7});
     },
     tiffCorruptData},
    {"PackBitsCopyPastTheRowEnd",
     [] {
       // A control byte of 5 copies the 6 bytes that follow, two more than the row holds.
       return oneStrip(32773, 4, {5, 1, 2, 3, 4, 5, 6});
     },
     tiffCorruptData},
    {"PackBitsDataEndsEarly",
     [] {
       // 0xFE repeats 7 three times, and the data ends with one pixel still missing.
       return oneStrip(32773, 4, {0xFE, 7});
     },
     tiffCorruptData},
    // White run of 10 in a row of 8.
    {"HuffmanRunPastTheRowEnd", [] { return oneStrip(2, 8, huffmanBits("00111"), 1); }, tiffCorruptData},
    // An end-of-line code is not one of the run codes.
    {"HuffmanCodeNotInTheTables", [] { return oneStrip(2, 8, huffmanBits("000000000001"), 1); }, tiffCorruptData},
    // White 2, black 3, then the data ends.
    {"HuffmanDataEndsEarly", [] { return oneStrip(2, 8, huffmanBits("011110"), 1); }, tiffCorruptData},
};

// Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenFile, ::testing::ValuesIn(brokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hand-worked strips that decode: each row is 1, 2, 3, 4.
TEST(TiffReader, DecodesHandWorkedStrips) {
  BitWriter lzw;  // clear, 1, 2, 3, 4, end: the decoder adds 258 ... 260 on the way
  for (std::uint32_t code : {256u, 1u, 2u, 3u, 4u, 257u}) lzw.put(code, 9);
  // Runs alternate starting with white, so a row that starts black begins with a white run of 0.
  BitWriter huffman;  // white 0, black 1, white 2, black 3, white 2: a 1-bit row of 8
  huffman.put(
      "00110101"
      "010"
      "0111"
      "10"
      "0111");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> row;
  } cases[] = {
      {"lzw", oneStrip(5, 4, lzw.bytes()), {1, 2, 3, 4}},
      {"packbits with a skipped control", oneStrip(32773, 4, {0x80, 0, 1, 0xFF, 2, 0, 4}), {1, 2, 2, 4}},
      // Black runs are 1 bits, and 1 in a black-is-zero image is 255.
      {"huffman", oneStrip(2, 8, huffman.bytes(), 1), {255, 0, 0, 255, 255, 255, 0, 0}},
  };
  for (const Case& c : cases) {
    Collected collected;
    ASSERT_EQ(readAll(c.file, collected), tiffOk) << c.name;
    EXPECT_EQ(collected.rows.at(0), c.row) << c.name;
  }
}

// RATIONAL values are taken as numerator / denominator, truncated; an array
// of them is widened in place without one value overwriting the next.
TEST(TiffReader, RationalValuesAreTheirQuotient) {
  // The same file with plain LONG and SHORT values gives the rows every case must match.
  Collected plain;
  ASSERT_EQ(readAll(withEntry([](TiffBuilder&) {}), plain), tiffOk);
  const struct {
    const char* name;
    std::function<void(TiffBuilder&)> change;
  } cases[] = {
      {"width 8 / 2", [](TiffBuilder& b) { setRationals(b, 256, {{8, 2}}); }},
      {"width 9 / 2", [](TiffBuilder& b) { setRationals(b, 256, {{9, 2}}); }},
      // The two strips lie at 8 and 12, after the header.
      {"strip offsets 24 / 3 and 60 / 5", [](TiffBuilder& b) { setRationals(b, 273, {{24, 3}, {60, 5}}); }},
      {"rows per strip 3 / 2", [](TiffBuilder& b) { setRationals(b, 278, {{3, 2}}); }},
  };
  for (const auto& c : cases) {
    Collected collected;
    ASSERT_EQ(readAll(withEntry(c.change), collected), tiffOk) << c.name;
    EXPECT_EQ(collected.rows, plain.rows) << c.name;
  }
}

// Counts that the file cannot hold are refused by reading their last byte
// before a block is taken for them: no large block is ever asked for.
TEST(TiffReader, ValuesPastTheEndOfTheFileTakeNoMemory) {
  const struct {
    const char* name;
    std::function<void(TiffBuilder&)> change;
  } cases[] = {
      {"16M strip offsets", [](TiffBuilder& b) { b.setRaw(273, tiffLong, 0x01000000, 8); }},
      {"32M colour map entries", [](TiffBuilder& b) { b.setRaw(320, tiffShort, 0x02000000, 8); }},
      {"a 96 MB compressed strip",
       [](TiffBuilder& b) {
         b.set(259, tiffShort, {32773});
         b.set(279, tiffLong, {4, 0x06000000});
       }},
  };
  for (const auto& c : cases) {
    // The value taken before the read is discarded; the one taken after it must stay under 4096
    // bytes.
    platform::test::takeLargestRequest();
    EXPECT_EQ(readAll(withEntry(c.change)), tiffReadFailed) << c.name;
    EXPECT_LT(platform::test::takeLargestRequest(), 4096u) << c.name;
  }
}

// A strip decodes into one block, so its rows must fit in 2^31 - 1 bytes:
// four rows of 2^29 - 1 bytes do, five do not. Only the description is read.
TEST(TiffReader, AStripMustFitInOneBlock) {
  for (std::uint32_t rows : {4u, 5u}) {
    ImageLayout layout;
    // The width is 2^29 - 1 one-byte pixels. Four rows make 2^31 - 4 bytes, within 2^31 - 1, but
    // five make 2,684,354,555.
    layout.width = (1u << 29) - 1;
    layout.height = 5;
    layout.rowsPerStrip = rows;
    // With 4 rows per strip, 5 rows need two strips; their data is never read, so one byte each is
    // enough.
    const std::vector<std::vector<std::uint8_t>> strips(rows == 4 ? 2 : 1, std::vector<std::uint8_t>{0});
    const std::vector<std::uint8_t> bytes = imageBuilder(layout, strips).build();
    Memory memory{&bytes};
    TiffDescription description{};
    EXPECT_EQ(readTiffInfo(readMemory, &memory, description), rows == 4 ? tiffOk : tiffBadSize) << rows << " rows";
  }
}

// Every block the reader takes can be refused: the read ends in 201 and
// gives every block back, until enough succeed for the whole file.
TEST(TiffReader, EveryAllocationFailureEndsInOutOfMemoryAndFreesAll) {
  for (const char* file : {"palette4_lzw.tif", "rgb8_packbits.tif", "white1_huffman.tif", "grey8_none.tif"}) {
    const std::vector<std::uint8_t> bytes = readBytes(fixturePath(file));
    // The blocks alive before the read; each read must end with the same count, whether it failed
    // or not.
    const int blocks = platform::test::liveBlockCount();
    int n = 1;
    for (;; ++n) {
      platform::test::failAllocation(n);
      const int result = readAll(bytes);
      // Failure injection is turned off before the checks so that they do not hit it.
      platform::test::failAllocation(0);
      EXPECT_EQ(platform::test::liveBlockCount(), blocks) << file << ", allocation " << n;
      if (result == tiffOk) break;
      // Any failure other than out of memory stops this file's loop.
      ASSERT_EQ(result, tiffOutOfMemory) << file << ", allocation " << n;
    }
    // The read must have passed through at least five refused blocks before one succeeded.
    EXPECT_GT(n, 5) << file;
  }
}

// A file rewritten between the two passes (another program saving it) is
// refused before any row is handed out, whatever changed of its form.
TEST(TiffReader, AFileChangedBetweenThePassesIsRefusedBeforeAnyRow) {
  // The first file is 8 x 2 8-bit grey, every pixel 9, all in one strip.
  const std::vector<std::uint8_t> first = oneStrip(1, 8, std::vector<std::uint8_t>(16, 9), 8, 2);
  struct Case {
    const char* change;
    std::vector<std::uint8_t> second;
    int error;
  };
  const Case cases[] = {
      {"unchanged", first, tiffOk},
      {"other pixels", oneStrip(1, 8, std::vector<std::uint8_t>(16, 200), 8, 2), tiffOk},
      {"narrower", oneStrip(1, 4, std::vector<std::uint8_t>(8, 9), 8, 2), tiffBadStructure},
      {"shorter", oneStrip(1, 8, std::vector<std::uint8_t>(8, 9), 8, 1), tiffBadStructure},
      {"fewer bits", oneStrip(1, 8, std::vector<std::uint8_t>(2, 9), 1, 2), tiffBadStructure},
  };
  for (const Case& c : cases) {
    Collected collected;
    Memory memory{&first};
    ASSERT_EQ(readTiffInfo(readMemory, &memory, collected.description), tiffOk);
    // The description from the first file is kept while the second pass reads the other bytes.
    memory.bytes = &c.second;
    EXPECT_EQ(readTiffRows(readMemory, &memory, collected.description, collectRow, &collected, nullptr), c.error)
        << c.change;
    // A refused file must deliver no rows at all; an accepted one delivers both rows.
    EXPECT_EQ(collected.rows.size(), c.error == tiffOk ? 2u : 0u) << c.change;
  }
}

}  // namespace
}  // namespace tessary::testkit
