#include "hosts/tessary/image_file.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "hosts/tessary/vips_support.h"

namespace tessary::cli {

std::string libraryError() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::size_t newline = text.rfind('\n');  // the last line says most
  if (newline != std::string::npos) text = text.substr(newline + 1);
  return text.empty() ? "the image library failed" : text;
}

bool startImageLibrary(std::string& reason) {
  // Once in a process, whichever thread comes first; later calls give its answer.
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    if (VIPS_INIT("tessary") != 0) {
      failure = libraryError();
      return;
    }
    // Its warnings repeat what the failure then says.
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, [](const char*, GLogLevelFlags, const char*, void*) {}, nullptr);
    vips_concurrency_set(1);  // one image at a time; batches run in separate processes
    vips_cache_set_max(0);    // each image is read and written once
  });
  reason = failure;
  return failure.empty();
}

bool isOutputFormat(const std::string& format) {
  return format == "png" || format == "jpg" || format == "tif" || format == "webp" || format == "gif" || format == "ppm";
}

std::string formatOfName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "jpeg") return "jpg";
  if (extension == "tiff") return "tif";
  if (extension == "pgm" || extension == "pnm") return "ppm";
  return isOutputFormat(extension) ? extension : "";
}

}  // namespace tessary::cli
