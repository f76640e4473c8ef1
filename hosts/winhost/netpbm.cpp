/*
 * Loads and saves binary grey (P5) and RGB (P6) Netpbm images with 8-bit samples as host::Planes.
 * Reading takes width, height and maxval in turn, each only when the one before was positive, so
 * any failure leaves the later values at -1 and a single check decides. The pixel bytes follow the
 * header directly and must fill the whole buffer. Writing emits a minimal header and then the raw
 * bytes.
 */
#include "hosts/winhost/netpbm.h"

#include <cctype>
#include <cstdio>

namespace tessary::winhost {
namespace {

// The next header number, skipping white space and comments; -1 if none.
long headerNumber(std::FILE* file) {
  int c = std::fgetc(file);
  while (c == '#' || std::isspace(c)) {
    if (c == '#') {
      while (c != '\n' && c != EOF) c = std::fgetc(file);
    }
    c = std::fgetc(file);
  }
  long value = -1;
  for (; c != EOF && std::isdigit(c); c = std::fgetc(file)) {
    // value stays -1 until a digit arrives, so a header with no digits yields -1; "640" builds 6,
    // 64, 640.
    value = (value < 0 ? 0 : value * 10) + (c - '0');
    // Values past a million stop the read, which also keeps value * 10 far from overflowing a
    // long.
    if (value > 1000000) return -1;
  }
  return value;  // the one white-space byte after the number is consumed
}

}  // namespace

bool readNetpbm(const std::string& path, host::Planes& image, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = "cannot open " + path;
    return false;
  }
  char magic[2] = {};
  const bool known = std::fread(magic, 1, 2, file) == 2 && magic[0] == 'P' && (magic[1] == '5' || magic[1] == '6');
  const long width = known ? headerNumber(file) : -1;
  const long height = width > 0 ? headerNumber(file) : -1;
  const long maxval = height > 0 ? headerNumber(file) : -1;
  bool ok = width > 0 && height > 0 && width <= 32767 && height <= 32767 && maxval == 255;
  if (ok) {
    image = host::Planes(static_cast<int>(width), static_cast<int>(height), magic[1] == '6' ? 3 : 1);
    ok = std::fread(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
  }
  std::fclose(file);
  if (!ok) reason = path + " is not a complete 8-bit binary PGM or PPM file";
  return ok;
}

bool writeNetpbm(const std::string& path, const host::Planes& image, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    reason = "cannot create " + path;
    return false;
  }
  std::fprintf(file, "P%c\n%d %d\n255\n", image.planes == 3 ? '6' : '5', image.width, image.height);
  bool ok = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok) reason = "cannot write " + path;
  return ok;
}

}  // namespace tessary::winhost
