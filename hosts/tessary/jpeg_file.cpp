// JPEG through libjpeg(-turbo). Its errors end in longjmp, so each call keeps
// its state in a struct reached through a pointer.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>  // needs FILE and size_t declared first

#include "hosts/tessary/image_file.h"

namespace tessary::cli {
namespace {

// manager is the first member, so the pointer libjpeg passes to onError can be cast back to the
// whole JpegError.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg expects its error handler not to return, so the message is saved and control jumps back
// to the setjmp in decode or encode.
void onError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings and trace messages are dropped, and only fatal errors stop reading or writing.
void onMessage(j_common_ptr, int) {}

struct JpegReadJob {
  jpeg_decompress_struct info{};
  JpegError error{};
  std::FILE* file = nullptr;
};

bool decode(JpegReadJob* job, ReadResult& result, Image& image) {
  // Control comes back here a second time after any libjpeg error, with the message filled in.
  if (setjmp(job->error.jump)) {
    result.reason = std::string("corrupt JPEG file (") + job->error.message + ")";
    return false;
  }
  jpeg_create_decompress(&job->info);
  jpeg_stdio_src(&job->info, job->file);
  jpeg_read_header(&job->info, TRUE);
  if (!acceptableSize(job->info.image_width, job->info.image_height, result)) return false;
  // CMYK and YCCK are refused, and every other colour space is decoded to grey or RGB.
  if (job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK) {
    result.reason = "CMYK JPEG images cannot be filtered";
    return false;
  }
  job->info.out_color_space = job->info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&job->info);
  image.width = static_cast<int>(job->info.output_width);
  image.height = static_cast<int>(job->info.output_height);
  image.channels = job->info.output_components;
  image.pixels.resize(image.rowBytes() * image.height);
  while (job->info.output_scanline < job->info.output_height) {
    // output_scanline is the index of the next row, so each row is decoded straight into its place
    // in the image.
    JSAMPROW row = image.pixels.data() + job->info.output_scanline * image.rowBytes();
    jpeg_read_scanlines(&job->info, &row, 1);
  }
  jpeg_finish_decompress(&job->info);
  return true;
}

}  // namespace

ReadResult readJpeg(const std::string& path, Image& image) {
  ReadResult result;
  JpegReadJob job;
  job.file = std::fopen(path.c_str(), "rb");
  if (job.file == nullptr) {
    result.reason = std::strerror(errno);
    return result;
  }
  job.info.err = jpeg_std_error(&job.error.manager);
  job.error.manager.error_exit = onError;
  job.error.manager.emit_message = onMessage;
  result.ok = decode(&job, result, image);
  // Runs both on success and after a jump, releasing what libjpeg held.
  jpeg_destroy_decompress(&job.info);
  std::fclose(job.file);
  return result;
}

namespace {

struct JpegWriteJob {
  jpeg_compress_struct info{};
  JpegError error{};
  std::FILE* file = nullptr;
  std::vector<std::uint8_t> row;
};

// Used for every image, since writeJpeg takes no quality.
constexpr int jpegQuality = 92;

bool encode(JpegWriteJob* job, const Image& image) {
  if (setjmp(job->error.jump)) return false;
  jpeg_create_compress(&job->info);
  jpeg_stdio_dest(&job->info, job->file);
  const int colours = image.colourChannels();
  job->info.image_width = static_cast<JDIMENSION>(image.width);
  job->info.image_height = static_cast<JDIMENSION>(image.height);
  job->info.input_components = colours;
  job->info.in_color_space = colours == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&job->info);
  jpeg_set_quality(&job->info, jpegQuality, TRUE);
  jpeg_start_compress(&job->info, TRUE);
  job->row.resize(static_cast<std::size_t>(image.width) * colours);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* pixel = image.pixels.data() + y * image.rowBytes();
    for (int x = 0; x < image.width; ++x, pixel += image.channels) {
      // colours is 1 or 3, so a fourth (alpha) byte per pixel is skipped.
      std::memcpy(job->row.data() + x * colours, pixel, static_cast<std::size_t>(colours));  // alpha left out
    }
    JSAMPROW row = job->row.data();
    jpeg_write_scanlines(&job->info, &row, 1);
  }
  jpeg_finish_compress(&job->info);
  return true;
}

}  // namespace

bool writeJpeg(const std::string& path, const Image& image, std::string& reason) {
  JpegWriteJob job;
  job.file = std::fopen(path.c_str(), "wb");
  if (job.file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  job.info.err = jpeg_std_error(&job.error.manager);
  job.error.manager.error_exit = onError;
  job.error.manager.emit_message = onMessage;
  bool ok = encode(&job, image);
  jpeg_destroy_compress(&job.info);
  // fclose flushes buffered data, so a failed flush also fails the write.
  if (std::fclose(job.file) != 0) ok = false;
  // The error struct starts zeroed, so an empty message means libjpeg raised no error, and the
  // reason comes from errno instead.
  if (!ok) reason = job.error.message[0] != '\0' ? job.error.message : std::strerror(errno);
  return ok;
}

}  // namespace tessary::cli
