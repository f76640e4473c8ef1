// Image files in and out through libvips: 8-bit grey, grey + alpha, RGB or
// RGBA rows, whatever the file held, read from the top as they are needed and
// written from the top as they are produced, with the file's colour profile,
// EXIF, XMP and resolution carried to the output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessary::cli {

// What the input file told besides its pixels (profile, EXIF, XMP,
// resolution), kept to be written into the output.
class Metadata;

// What an image is, apart from its pixels.
struct ImageInfo {
  int width = 0, height = 0;
  int channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::shared_ptr<const Metadata> metadata;
  std::string sourceFormat;  // the format the image was read from, e.g. "jpg"

  bool hasAlpha() const { return channels == 2 || channels == 4; }
  int colourChannels() const { return hasAlpha() ? channels - 1 : channels; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * channels; }
};

// An image whole in memory.
struct Image : ImageInfo {
  std::vector<std::uint8_t> pixels;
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
  bool rotate = true;  // turn the pixels upright by the EXIF orientation
  std::string keepOrientation = "--no-rotate";  // what keeps it as stored, for the notice
};

// An image file ("-": standard input) read row by row from the top. CMYK
// is converted to RGB through the file's profile or a standard one; 16-bit
// samples are reduced to 8 bits with rounding; only the first page or frame
// is read; images above maximumImageSide in either direction are refused.
class ImageReader {
 public:
  ImageReader();
  ~ImageReader();
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  // Reads what the file says of the image, not yet its pixels.
  ReadResult open(const std::string& path, const ReadOptions& options);
  const ImageInfo& info() const { return info_; }
  // The next row, info().rowBytes() bytes; false with failure() set. The
  // rows may be read on another thread than the one that opened the file,
  // one thread at a time.
  bool next(std::uint8_t* row);
  // Lets go of what reading holds, on the thread that read; next() may
  // still be called after it.
  void pause();
  const std::string& failure() const { return failure_; }

 private:
  struct Pixels;
  std::unique_ptr<Pixels> pixels_;
  ImageInfo info_;
  std::string failure_;
};

// The whole image in memory.
ReadResult readImage(const std::string& path, const ReadOptions& options, Image& image);

struct WriteOptions {
  std::string format;  // "png", "jpg" ...
  int quality = 0;     // JPEG and WebP quality 1 ... 100, 0 for the library's default
  bool progress = false;  // a progress bar on a terminal
};

// Fills `row` with row y of the image to write (info.rowBytes() bytes);
// false with a reason. Rows are asked for from the top, some maybe twice,
// by several threads at once: a fill that cannot serve them so locks.
using RowFill = std::function<bool(int y, std::uint8_t* row, std::string& reason)>;

// Writes the image `info` describes and `fill` produces to the open
// descriptor in `options.format`; false with a reason. Formats without
// alpha (JPEG, PPM) get the colour planes only.
bool writeImage(int descriptor, const WriteOptions& options, const ImageInfo& info, const RowFill& fill,
                std::string& reason);

// The rows of an image in memory, to write.
RowFill rowsOf(const Image& image);

}  // namespace tessary::cli
