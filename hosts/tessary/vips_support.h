// What reading and writing image files through libvips share: the metadata
// carried across, owned libvips objects and the library's last message.
#pragma once

#include <vips/vips.h>

#include <string>

#include "hosts/tessary/image_file.h"

namespace tessary::cli {

class Metadata {
 public:
  std::string icc, exif, xmp, iptc;
  double xres = 1.0, yres = 1.0;  // pixels per millimetre, as libvips keeps them
  int orientation = 0;            // EXIF orientation, 0 when the file has none
};

// The message libvips left, cleared for the next one.
std::string libraryError();

// A libvips object released at the end of its scope.
template <typename T>
struct Owned {
  T* object = nullptr;
  Owned() = default;
  explicit Owned(T* o) : object(o) {}
  ~Owned() {
    if (object != nullptr) g_object_unref(object);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  void reset(T* o) {
    if (object != nullptr) g_object_unref(object);
    object = o;
  }
  T* get() const { return object; }
};

// Replaces `image` by `step`'s result; false when the step failed.
template <typename Step>
bool transform(Owned<VipsImage>& image, Step step) {
  VipsImage* out = nullptr;
  if (step(image.get(), &out) != 0) return false;
  image.reset(out);
  return true;
}

// The colour space an ICC profile describes: "RGB ", "GRAY", "CMYK" ...
inline std::string profileSpace(const std::string& icc) { return icc.size() >= 20 ? icc.substr(16, 4) : ""; }

}  // namespace tessary::cli
