// PNG, JPEG and TIFF files in and out: 8-bit grey, grey + alpha, RGB or RGBA
// pixels in memory, whatever the file held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessary::cli {

struct Image {
  int width = 0, height = 0;
  int channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<std::uint8_t> pixels;

  bool hasAlpha() const { return channels == 2 || channels == 4; }
  int colourChannels() const { return hasAlpha() ? channels - 1 : channels; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * channels; }
};

// The largest width and height a host rectangle (16-bit) can hold.
constexpr int maximumImageSide = 32767;

enum class ImageFormat { png, jpeg, tiff, unknown };

// The format named by the file's extension (.png, .jpg/.jpeg, .tif/.tiff).
ImageFormat formatOfName(const std::string& path);

struct ReadResult {
  bool ok = false;
  std::string reason;                // why it failed
  std::vector<std::string> notices;  // what was changed on the way in
};

// Reads a PNG, JPEG or TIFF file, recognised by its first bytes. Palette and
// low-bit images are expanded; 16-bit samples are reduced to 8 bits with
// rounding; images above maximumImageSide in either direction are refused.
ReadResult readImage(const std::string& path, Image& image);

// Writes `image` to `path` in `format`; false with a reason on failure.
// JPEG keeps no alpha.
bool writeImage(const std::string& path, ImageFormat format, const Image& image, std::string& reason);

// The pieces behind readImage and writeImage, one per format.
ReadResult readPng(const std::string& path, Image& image);
ReadResult readJpeg(const std::string& path, Image& image);
ReadResult readTiff(const std::string& path, Image& image);
bool writePng(const std::string& path, const Image& image, std::string& reason);
bool writeJpeg(const std::string& path, const Image& image, std::string& reason);
bool writeTiff(const std::string& path, const Image& image, std::string& reason);

// Shared by the readers: the size check, and 16 bits to 8 with rounding.
bool acceptableSize(std::uint32_t width, std::uint32_t height, ReadResult& result);
inline std::uint8_t reduceSample(std::uint16_t value) {
  return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
}
constexpr const char* reducedNotice = "16-bit samples reduced to 8 bits";

}  // namespace tessary::cli
