#include "hosts/tessary/image_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessary::cli {
namespace {

std::string lowerExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

ImageFormat formatOfName(const std::string& path) {
  const std::string extension = lowerExtension(path);
  if (extension == "png") return ImageFormat::png;
  if (extension == "jpg" || extension == "jpeg") return ImageFormat::jpeg;
  if (extension == "tif" || extension == "tiff") return ImageFormat::tiff;
  return ImageFormat::unknown;
}

bool acceptableSize(std::uint32_t width, std::uint32_t height, ReadResult& result) {
  if (width == 0 || height == 0) {
    result.reason = "the image has no pixels";
    return false;
  }
  if (width > maximumImageSide || height > maximumImageSide) {
    result.reason = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; images wider or higher than 32767 pixels cannot be filtered";
    return false;
  }
  return true;
}

ReadResult readImage(const std::string& path, Image& image) {
  ReadResult result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    result.reason = std::strerror(errno);
    return result;
  }
  unsigned char magic[8] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  static const unsigned char pngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && std::memcmp(magic, pngMagic, 8) == 0) return readPng(path, image);
  if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return readJpeg(path, image);
  if (got >= 4 && ((magic[0] == 'I' && magic[1] == 'I' && magic[2] == 42 && magic[3] == 0) ||
                   (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && magic[3] == 42))) {
    return readTiff(path, image);
  }
  result.reason = "not a PNG, JPEG or TIFF image";
  return result;
}

bool writeImage(const std::string& path, ImageFormat format, const Image& image, std::string& reason) {
  switch (format) {
    case ImageFormat::png: return writePng(path, image, reason);
    case ImageFormat::jpeg: return writeJpeg(path, image, reason);
    case ImageFormat::tiff: return writeTiff(path, image, reason);
    case ImageFormat::unknown: break;
  }
  reason = "unknown image format";
  return false;
}

}  // namespace tessary::cli
