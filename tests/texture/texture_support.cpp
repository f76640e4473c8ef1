/*
 * Helpers shared by the texture tests: paths to fixtures and temporary files, a libtiff decoder
 * that turns a TIFF into one grey byte per pixel, and seeded random pictures. Reference versions
 * of wrapped resampling, tiling and the relief side sums supply expected values that the tests
 * compare with the texture module's own output. heightMap reads the loaded texture back through
 * fillTextureLine, so a texture must be loaded before it is called. builtInTexture goes through a
 * temporary file because the decoder reads from a path.
 */
#include "tests/texture/texture_support.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/platform.h"
#include "texture/texture_source.h"

namespace tessary::testkit {

// TESSARY_TEXTURE_FIXTURES names the fixture directory that file names are joined to.
std::string fixturePath(const std::string& name) { return std::string(TESSARY_TEXTURE_FIXTURES) + "/" + name; }

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string writeTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // Test processes run in parallel and may be reading the file: write a
  // private copy, then move it into place in one step.
  const std::string path = ::testing::TempDir() + name, own = path + "." + std::to_string(getpid());
  {
    std::ofstream out(own, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The rename replaces any file already at the path, so readers see either the old copy or the
  // new one whole.
  std::rename(own.c_str(), path.c_str());
  return path;
}

GreyImage decodeWithLibtiff(const std::string& path) {
  // With the warning handler set to null, libtiff warnings about the fixtures print nothing.
  TIFFSetWarningHandler(nullptr);
  GreyImage image;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  // A file libtiff cannot open yields an image of width and height 0 with no pixels.
  if (tiff == nullptr) return image;
  std::uint32_t subfile = 0;
  // Directories whose subfile type has bit 0 or bit 2 set (a reduced image or a mask in TIFF) are
  // skipped until a full image is found or none remain.
  while (TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &subfile) && (subfile & 5) != 0 && TIFFReadDirectory(tiff)) {
  }
  std::uint32_t width = 0, height = 0;
  // These defaults stand when a tag is absent. Photometric 1 is min-is-black, read as plain grey.
  std::uint16_t bits = 1, samples = 1, photometric = 1;
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  if (photometric == PHOTOMETRIC_PALETTE) TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue);
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  // TIFFScanlineSize gives the packed byte length of one row.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
  // maximum is the largest sample value: 15 for 4 bits, 1 for 1 bit.
  const unsigned maximum = (1u << bits) - 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    // On a failed read the test fails, and the remaining rows stay 0.
    if (TIFFReadScanline(tiff, line.data(), y) != 1) {
      ADD_FAILURE() << "libtiff cannot read row " << y << " of " << path;
      break;
    }
    // Samples are packed high bit first. For 4 bits, index 3 starts at bit 12, so it is byte 1
    // shifted by 8 - 4 - 4 = 0, its low half.
    auto sample = [&](std::uint32_t index) {
      const std::uint32_t bit = index * bits;
      return (line[bit / 8] >> (8 - bits - bit % 8)) & maximum;
    };
    for (std::uint32_t x = 0; x < width; ++x) {
      unsigned grey = 0;
      if (photometric == PHOTOMETRIC_PALETTE) {
        const unsigned i = sample(x);
        // Colormap entries are 16-bit, so they are shifted down to 8 bits. The weights 77, 150 and
        // 28 add up to 255, so white stays 255.
        grey = (77 * (red[i] >> 8) + 150 * (green[i] >> 8) + 28 * (blue[i] >> 8)) / 255;
      } else if (photometric == PHOTOMETRIC_RGB) {
        // Each colour sample is first scaled to 0..255, so 4-bit 15 becomes 255, and then weighted
        // as for the palette.
        const unsigned r = sample(3 * x) * 255 / maximum, g = sample(3 * x + 1) * 255 / maximum,
                       b = sample(3 * x + 2) * 255 / maximum;
        grey = (77 * r + 150 * g + 28 * b) / 255;
      } else {
        // Grey scales to 0..255: at 4 bits, 7 x 255 / 15 = 119. Min-is-white then flips the value.
        grey = sample(x) * 255 / maximum;
        if (photometric == PHOTOMETRIC_MINISWHITE) grey = 255 - grey;
      }
      image.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(grey);
    }
  }
  TIFFClose(tiff);
  return image;
}

// Each destination pixel weighs the four source pixels around its position
// (steps of source / destination size in 16.16 fixed point): on each axis the
// pixel at or before it and the next one, which past the edge is pixel 0;
// the fraction in 1/256 sets each weight, (255 - f) before and f after.
GreyImage resampledWrap(const GreyImage& source, int width, int height) {
  GreyImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  const int size[2] = {source.width, source.height};
  // Steps are 16.16 fixed point. For 2 pixels onto 4, the step is 0.5 x 65536 = 32768.
  const long long step[2] = {static_cast<long long>(double(source.width) / width * 65536),
                             static_cast<long long>(double(source.height) / height * 65536)};
  for (int j = 0; j < height; ++j) {
    for (int k = 0; k < width; ++k) {
      const long long position[2] = {k * step[0], j * step[1]};
      int pixel[2][2], fraction[2];
      for (int axis = 0; axis < 2; ++axis) {
        pixel[axis][0] = static_cast<int>(position[axis] / 65536);
        pixel[axis][1] = (pixel[axis][0] + 1) % size[axis];
        // The low 16 bits hold the position within the pixel, and dividing them by 256 keeps a
        // fraction of 0..255. Half a pixel gives 128.
        fraction[axis] = static_cast<int>(position[axis] % 65536 / 256);
      }
      int sum = 0;
      for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
          const int weight = (a == 1 ? fraction[0] : 255 - fraction[0]) * (b == 1 ? fraction[1] : 255 - fraction[1]);
          // Each weight is divided by 255 before it multiplies the pixel, so it truncates: 127 x
          // 127 / 255 = 63.
          sum += weight / 255 * source.at(pixel[0][a], pixel[1][b]);
        }
      }
      // The weights add up to about 255, so dividing by 255 again returns to byte range,
      // truncating.
      out.pixels[static_cast<std::size_t>(j) * width + k] = static_cast<std::uint8_t>(sum / 255);
    }
  }
  return out;
}

// Rebuilds the loaded texture's map row by row through the module's own line filler, without
// inversion.
GreyImage heightMap() {
  GreyImage map;
  map.width = textureWidth();
  map.height = textureHeight();
  map.pixels.resize(static_cast<std::size_t>(map.width) * map.height);
  for (int y = 0; y < map.height; ++y) {
    fillTextureLine(map.pixels.data() + static_cast<std::size_t>(y) * map.width, map.width, y, false);
  }
  return map;
}

Picture randomPicture(int width, int height, int channels, unsigned seed) {
  // mt19937 produces the same sequence for a seed everywhere, so each seed always gives the same
  // picture.
  std::mt19937 random(seed);
  Picture p{width, height, channels, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * channels)};
  for (auto& b : p.bytes) b = static_cast<std::uint8_t>(random() % 256);
  return p;
}

// Where the light comes from, as a (column, row) direction for positions 0
// (bottom) to 7 (bottom right) around the ring; rows grow downwards.
const int lightDirection[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};

// sign 1 picks the side the light comes from and sign -1 the opposite side. For position 0,
// direction (0, 1): sign 1 sums the three pixels of the row below and sign -1 those of the row
// above.
int sideSum(const Picture& p, int x, int y, int c, int position, int sign) {
  const int dx = sign * lightDirection[position][0], dy = sign * lightDirection[position][1];
  if (dx == 0) return p.at(x - 1, y + dy, c) + p.at(x, y + dy, c) + p.at(x + 1, y + dy, c);
  // A horizontal direction sums the column beside the pixel, at rows y - 1, y and y + 1.
  if (dy == 0) return p.at(x + dx, y - 1, c) + p.at(x + dx, y, c) + p.at(x + dx, y + 1, c);
  return p.at(x + dx, y, c) + p.at(x, y + dy, c) + p.at(x + dx, y + dy, c);  // a corner and its two sides
}

int clampByte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

GreyImage builtInTexture(int type) {
  const platform::RawResource resource = platform::findResource("TIFF", 17000 + type);
  // One file per texture: a test process decoding it must not find another texture moved into its place.
  return decodeWithLibtiff(
      writeTemporary("builtin-" + std::to_string(type) + ".tif", {resource.data, resource.data + resource.size}));
}

// The map is tiled from the rectangle's left edge, since column i is taken as i % map.width with
// no offset. Rows count from image row 0 through rect.top + k.
Picture tiledHeights(const GreyImage& map, const Rect16& rect, bool invert) {
  const int width = rect.right - rect.left, rows = rect.bottom - rect.top;
  Picture heights{width, rows, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * rows)};
  for (int k = 0; k < rows; ++k) {
    for (int i = 0; i < width; ++i) {
      // For a map 128 high and rect.top 300, row k = 0 reads map row 300 % 128 = 44.
      const int h = map.at(i % map.width, (rect.top + k) % map.height);
      heights.bytes[static_cast<std::size_t>(k) * width + i] = static_cast<std::uint8_t>(invert ? 255 - h : h);
    }
  }
  return heights;
}

}  // namespace tessary::testkit
