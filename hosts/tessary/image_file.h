// Image files in and out through libvips: 8-bit grey, grey + alpha, RGB or
// RGBA pixels in memory, whatever the file held, with the file's colour
// profile, EXIF, XMP and resolution carried to the output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessary::cli {

// What the input file told besides its pixels (profile, EXIF, XMP,
// resolution), kept to be written into the output.
class Metadata;

struct Image {
  int width = 0, height = 0;
  int channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<std::uint8_t> pixels;
  std::shared_ptr<const Metadata> metadata;
  std::string sourceFormat;  // the format the image was read from, e.g. "jpg"

  bool hasAlpha() const { return channels == 2 || channels == 4; }
  int colourChannels() const { return hasAlpha() ? channels - 1 : channels; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * channels; }
};

// The largest width and height a host rectangle (16-bit) can hold.
constexpr int maximumImageSide = 32767;

// Starts libvips; false with a reason when it cannot. Call before the
// functions below, in the process that uses them.
bool startImageLibrary(std::string& reason);

// The formats the output can take, by their usual extension.
bool isOutputFormat(const std::string& format);
constexpr const char* outputFormats = "png, jpg, tif, webp, gif, ppm";
// The output format a file name asks for ("png", "jpg" ...), "" when its
// extension names none.
std::string formatOfName(const std::string& path);

struct ReadResult {
  bool ok = false;
  std::string reason;                // why it failed
  std::vector<std::string> notices;  // what was changed on the way in
};

struct ReadOptions {
  bool rotate = true;     // turn the pixels upright by the EXIF orientation
  bool progress = false;  // a progress bar on a terminal
};

// Reads an image file ("-": standard input). CMYK is converted to RGB
// through the file's profile or a standard one; 16-bit samples are reduced
// to 8 bits with rounding; only the first page or frame is read; images
// above maximumImageSide in either direction are refused.
ReadResult readImage(const std::string& path, const ReadOptions& options, Image& image);

struct WriteOptions {
  std::string format;  // "png", "jpg" ...
  int quality = 0;     // JPEG and WebP quality 1 ... 100, 0 for the library's default
  bool progress = false;  // a progress bar on a terminal
};

// Writes `image` to the open descriptor in `options.format`; false with a
// reason. Formats without alpha (JPEG, PPM) get the colour planes only.
bool writeImage(int descriptor, const WriteOptions& options, const Image& image, std::string& reason);

}  // namespace tessary::cli
