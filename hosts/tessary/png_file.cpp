// PNG through libpng. libpng reports errors by longjmp, so each call keeps
// its state in a struct reached through a pointer.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/tessary/image_file.h"

namespace tessary::cli {
namespace {

// Holds everything one read or write needs, so the error handler can write the message into it
// before jumping back to setjmp.
struct PngJob {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  // raw holds the decoded samples as libpng delivers them, and rows points at the start of each
  // row within it for png_read_image.
  std::vector<std::uint8_t> raw;
  std::vector<png_bytep> rows;
};

// Records libpng's message in the job, then jumps back to the setjmp in decode or encode, because
// a libpng error handler must not return.
void onError(png_structp png, png_const_charp message) {
  static_cast<PngJob*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

// Warnings are dropped, so they never stop a read or a write.
void onWarning(png_structp, png_const_charp) {}

// Decodes into job->raw; 8 or 16 bits per sample, 1 to 4 samples.
bool decode(PngJob* job, ReadResult& result, Image& image, int& bitDepth) {
  // Control comes back here when onError jumps, and the message it stored becomes the reason.
  if (setjmp(png_jmpbuf(job->png))) {
    result.reason = "corrupt PNG file (" + job->error + ")";
    return false;
  }
  png_init_io(job->png, job->file);
  png_read_info(job->png, job->info);
  // The header is read first so that a size can be refused before any memory is allocated for the
  // pixels.
  if (!acceptableSize(png_get_image_width(job->png, job->info), png_get_image_height(job->png, job->info), result)) {
    return false;
  }
  png_set_expand(job->png);  // palette to RGB, low-bit grey to 8 bits, transparency to alpha
  // Lets png_read_image return an interlaced image as whole, de-interlaced rows.
  png_set_interlace_handling(job->png);
  // After this update, width, channels, bit depth and row size describe the expanded rows. For
  // example, a paletted image now reports 8 bits and 3 channels, or 4 channels when it has
  // transparency.
  png_read_update_info(job->png, job->info);
  image.width = static_cast<int>(png_get_image_width(job->png, job->info));
  image.height = static_cast<int>(png_get_image_height(job->png, job->info));
  image.channels = png_get_channels(job->png, job->info);
  bitDepth = png_get_bit_depth(job->png, job->info);
  const std::size_t rowBytes = png_get_rowbytes(job->png, job->info);
  // This is one contiguous buffer. With 16-bit samples each sample takes two big-endian bytes, so
  // a 100-pixel RGB row is 600 bytes.
  job->raw.resize(rowBytes * image.height);
  job->rows.resize(image.height);
  for (int y = 0; y < image.height; ++y) job->rows[y] = job->raw.data() + y * rowBytes;
  png_read_image(job->png, job->rows.data());
  png_read_end(job->png, nullptr);
  return true;
}

}  // namespace

ReadResult readPng(const std::string& path, Image& image) {
  ReadResult result;
  PngJob job;
  job.file = std::fopen(path.c_str(), "rb");
  if (job.file == nullptr) {
    result.reason = std::strerror(errno);
    return result;
  }
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (job.png != nullptr) job.info = png_create_info_struct(job.png);
  int bitDepth = 8;
  // Covers both failures: info stays null when png itself could not be created.
  if (job.info == nullptr) {
    result.reason = "out of memory";
  } else if (decode(&job, result, image, bitDepth)) {
    result.ok = true;
    // image.rowBytes() counts 8-bit samples, so sample i sits at bytes 2i and 2i+1. For example,
    // 0x12 and 0x34 join into 0x1234 before reduceSample brings it down to 8 bits.
    if (bitDepth == 16) {
      const std::size_t samples = image.rowBytes() * image.height;
      image.pixels.resize(samples);
      for (std::size_t i = 0; i < samples; ++i) {
        image.pixels[i] = reduceSample(static_cast<std::uint16_t>(job.raw[2 * i] << 8 | job.raw[2 * i + 1]));
      }
      result.notices.push_back(reducedNotice);
    } else {
      // 8-bit data already has the layout image expects, so the buffer is moved over rather than
      // copied.
      image.pixels = std::move(job.raw);
    }
  }
  // Reached on every path after a successful fopen, so libpng's state and the file are released
  // whether decoding succeeded or not.
  png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
  std::fclose(job.file);
  return result;
}

namespace {

bool encode(PngJob* job, const Image& image) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  // Indexed directly by the channel count, 1 to 4; index 0 only fills the place.
  static const int colourTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                    PNG_COLOR_TYPE_RGB_ALPHA};
  png_init_io(job->png, job->file);
  // Always written at 8 bits and non-interlaced, whatever the source was.
  png_set_IHDR(job->png, job->info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               colourTypes[image.channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(job->png, job->info);
  // Rows are taken straight from image.pixels, one rowBytes() apart.
  for (int y = 0; y < image.height; ++y) png_write_row(job->png, image.pixels.data() + y * image.rowBytes());
  png_write_end(job->png, job->info);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& reason) {
  PngJob job;
  job.file = std::fopen(path.c_str(), "wb");
  if (job.file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
  if (job.png != nullptr) job.info = png_create_info_struct(job.png);
  bool ok = job.info != nullptr && encode(&job, image);
  png_destroy_write_struct(&job.png, job.info != nullptr ? &job.info : nullptr);
  // fclose flushes buffered data, so a failing close also makes the whole write a failure.
  if (std::fclose(job.file) != 0) ok = false;
  // libpng's own message is used when there is one; otherwise errno supplies the reason.
  if (!ok) reason = job.error.empty() ? std::string("write failed: ") + std::strerror(errno) : job.error;
  return ok;
}

}  // namespace tessary::cli
