// Helpers of the texture tests: files as bytes, libtiff's decoding of a
// fixture converted to grey by the texture rules, and a height map read back
// through fillTextureLine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/filter_record.h"

namespace tessary::testkit {

struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // row after row
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::string fixturePath(const std::string& name);
std::vector<std::uint8_t> readBytes(const std::string& path);
// Writes bytes to a file in the test's temporary folder; returns its path.
std::string writeTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes);

// The first full-resolution image of a TIFF file as libtiff decodes it, turned
// into grey: palette and RGB by luminance (77 R + 150 G + 28 B) / 255, white
// is zero inverted, levels below 8 bits stretched to 0 ... 255.
GreyImage decodeWithLibtiff(const std::string& path);

// A built-in texture (type 0 ... 3) as libtiff decodes the module's resource.
GreyImage builtInTexture(int type);

// Bilinear wrap resampling of `source` to width x height, worked pixel by
// pixel from the definition.
GreyImage resampledWrap(const GreyImage& source, int width, int height);

// The loaded height map, row by row.
GreyImage heightMap();

// A picture of width x height pixels of `channels` bytes, read with its
// edges reflected (the edge pixel not repeated).
struct Picture {
  int width, height, channels;
  std::vector<std::uint8_t> bytes;
  int at(int x, int y, int c) const {
    x = x < 0 ? -x : x >= width ? 2 * width - 2 - x : x;
    y = y < 0 ? -y : y >= height ? 2 * height - 2 - y : y;
    return bytes[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
};

Picture randomPicture(int width, int height, int channels, unsigned seed);

// The height map under a filtered rectangle: `map` tiled from image row 0
// and from the rectangle's left edge, inverted with `invert`.
Picture tiledHeights(const GreyImage& map, const Rect16& rect, bool invert);

// The sum of the three neighbours of (x, y) towards light position
// `position` (sign 1), or of the three opposite them (sign -1).
int sideSum(const Picture& picture, int x, int y, int c, int position, int sign);
int clampByte(int value);

}  // namespace tessary::testkit
