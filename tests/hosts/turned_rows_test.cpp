// Pictures turned upright through tiles and a temporary file come out as
// libvips' own turning makes them, for every EXIF orientation, with tiles
// cut at the picture's edges and bands that straddle tiles.
#include "hosts/tessary/turned_rows.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <vector>

namespace tessary::cli {
namespace {

// A stored picture as packed rows of width times channels bytes, with no padding between rows,
// which is how both pattern and turnedByTiles index it.
struct Picture {
  int width, height, channels;
  std::vector<std::uint8_t> pixels;
};

Picture pattern(int width, int height, int channels) {
  Picture p{width, height, channels, {}};
  // Byte i is i x 7 + i / 5 cut to eight bits, so nearby bytes differ and any pixel put in the
  // wrong place changes the comparison; for example i = 40 gives 280 + 8 = 288, stored as 32.
  for (int i = 0; i < width * height * channels; ++i) p.pixels.push_back(static_cast<std::uint8_t>(i * 7 + i / 5));
  return p;
}

// libvips' turning of `stored` for `orientation`.
Picture turnedByLibvips(const Picture& stored, int orientation) {
  // The copy keeps the libvips image independent of `stored`, and vips_autorot reads the turn from
  // the orientation field set next.
  VipsImage* in = vips_image_new_from_memory_copy(stored.pixels.data(), stored.pixels.size(), stored.width,
                                                  stored.height, stored.channels, VIPS_FORMAT_UCHAR);
  vips_image_set_int(in, VIPS_META_ORIENTATION, orientation);
  VipsImage* out = nullptr;
  EXPECT_EQ(vips_autorot(in, &out, nullptr), 0) << vips_error_buffer();
  std::size_t size = 0;
  // The buffer libvips returns is copied into the vector and then released with g_free, and both
  // images are unreferenced, so nothing is left held.
  auto* bytes = static_cast<std::uint8_t*>(vips_image_write_to_memory(out, &size));
  Picture upright{out->Xsize, out->Ysize, stored.channels, std::vector<std::uint8_t>(bytes, bytes + size)};
  g_free(bytes);
  g_object_unref(out);
  g_object_unref(in);
  return upright;
}

// Turns one upright row per call to next, which pulls stored rows through the lambda only when it
// needs them; the upright size comes from `turned`, and the caller checks it against libvips.
Picture turnedByTiles(const Picture& stored, int orientation, int tileSide, std::size_t tileMemory) {
  TurnedRows turned(stored.width, stored.height, stored.channels, orientation, tileSide, tileMemory);
  int storedRows = 0;
  const auto next = [&](std::uint8_t* row, std::string&) {
    const std::size_t rowBytes = static_cast<std::size_t>(stored.width) * stored.channels;
    // The post-increment hands out stored rows strictly top to bottom, and it counts how many were
    // taken.
    std::copy_n(stored.pixels.data() + rowBytes * storedRows++, rowBytes, row);
    return true;
  };
  Picture upright{turned.width(), turned.height(), stored.channels, {}};
  std::vector<std::uint8_t> row(static_cast<std::size_t>(upright.width) * stored.channels);
  for (int y = 0; y < upright.height; ++y) {
    std::string reason;
    EXPECT_TRUE(turned.next(next, row.data(), reason)) << reason;
    upright.pixels.insert(upright.pixels.end(), row.begin(), row.end());
  }
  EXPECT_EQ(storedRows, stored.height);  // every stored row read once
  return upright;
}

TEST(TurnedRows, EveryOrientationTurnsAsLibvipsTurnsIt) {
  ASSERT_EQ(VIPS_INIT("turned_rows_test"), 0);
  struct Case {
    int width, height, channels, tileSide;
    std::size_t tileMemory;
  };
  // For example, the first case's 96 bytes of tile memory hold two 4 x 4 tiles of three channels,
  // while an 11 x 7 picture cut at side 4 has 3 x 2 tiles, the last column 3 wide and the last row
  // 3 high.
  const Case cases[] = {
      {11, 7, 3, 4, 2 * 4 * 4 * 3},  // ragged tiles; nearly all of them through the file
      {13, 9, 1, 3, 1 << 20},        // grey, every tile in memory
      {8, 8, 4, 4, 4 * 4 * 4},       // tiles that fit exactly, one in memory
      {5, 3, 2, 64, 1 << 20},        // smaller than one tile
  };
  for (const Case& c : cases) {
    const Picture stored = pattern(c.width, c.height, c.channels);
    // Orientations 1 to 8 are every EXIF value, the four mirrored ones included.
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.channels) +
                   ", orientation " + std::to_string(orientation));
      const Picture expected = turnedByLibvips(stored, orientation);
      const Picture actual = turnedByTiles(stored, orientation, c.tileSide, c.tileMemory);
      EXPECT_EQ(actual.width, expected.width);
      EXPECT_EQ(actual.height, expected.height);
      EXPECT_EQ(actual.pixels, expected.pixels);
    }
  }
}

TEST(TurnedRows, AStoredRowThatCannotBeReadEndsTheTurning) {
  // A 6 x 5 grey picture at orientation 6, a quarter turn, so an upright row is 5 bytes wide and
  // draws one pixel from every stored row.
  TurnedRows turned(6, 5, 1, 6, 2, 1 << 20);
  int storedRows = 0;
  const auto next = [&](std::uint8_t* row, std::string& reason) {
    if (storedRows == 3) {
      reason = "the file ends early";
      return false;
    }
    std::fill_n(row, 6, std::uint8_t{0});
    ++storedRows;
    return true;
  };
  std::vector<std::uint8_t> row(5);
  std::string reason;
  // Because the first upright row needs all five stored rows, the first call already reaches the
  // fourth stored row and fails.
  EXPECT_FALSE(turned.next(next, row.data(), reason));
  // The reason from the reader comes back word for word, with no file name put before it.
  EXPECT_EQ(reason, "the file ends early");
}

}  // namespace
}  // namespace tessary::cli
