#include "hosts/tessary/image_file.h"

#include <sys/stat.h>
#include <vips/vips.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hosts/tessary/terminal.h"

namespace tessary::cli {

class Metadata {
 public:
  std::string icc, exif, xmp, iptc;
  double xres = 1.0, yres = 1.0;  // pixels per millimetre, as libvips keeps them
  int orientation = 0;            // EXIF orientation, 0 when the file has none
};

namespace {

// The message libvips left, cleared for the next one.
std::string libraryError() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::size_t newline = text.rfind('\n');  // the last line says most
  if (newline != std::string::npos) text = text.substr(newline + 1);
  return text.empty() ? "the image library failed" : text;
}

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

std::string blob(VipsImage* image, const char* name) {
  if (vips_image_get_typeof(image, name) == 0) return "";
  const void* data = nullptr;
  std::size_t length = 0;
  if (vips_image_get_blob(image, name, &data, &length) != 0) return "";
  return std::string(static_cast<const char*>(data), length);
}

int intField(VipsImage* image, const char* name, int otherwise) {
  int value = otherwise;
  if (vips_image_get_typeof(image, name) == 0 || vips_image_get_int(image, name, &value) != 0) return otherwise;
  return value;
}

std::string loaderFormat(VipsImage* image) {
  const char* loader = nullptr;
  if (vips_image_get_typeof(image, "vips-loader") == 0 || vips_image_get_string(image, "vips-loader", &loader) != 0) {
    return "png";
  }
  const std::string name = loader;
  for (const char* format : {"jpeg", "png", "tiff", "webp", "gif", "ppm"}) {
    if (name.rfind(format, 0) == 0) return formatOfName(std::string("x.") + format);
  }
  return "png";
}

// The image opened lazily: standard input and other files that cannot seek
// (pipes, FIFOs) through a stream, ordinary files by name.
VipsImage* openImage(const std::string& path, VipsAccess access) {
  struct stat status {};
  if (path != "-" && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    return vips_image_new_from_file(path.c_str(), "access", access, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  }
  Owned<VipsSource> source(path == "-" ? vips_source_new_from_descriptor(0) : vips_source_new_from_file(path.c_str()));
  if (source.get() == nullptr) return nullptr;
  return vips_image_new_from_source(source.get(), "", "access", access, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
}

// The colour space an ICC profile describes: "RGB ", "GRAY", "CMYK" ...
std::string profileSpace(const std::string& icc) { return icc.size() >= 20 ? icc.substr(16, 4) : ""; }

// Replaces `image` by `step`'s result; false when the step failed.
template <typename Step>
bool transform(Owned<VipsImage>& image, Step step) {
  VipsImage* out = nullptr;
  if (step(image.get(), &out) != 0) return false;
  image.reset(out);
  return true;
}

// Turns the opened image into 8 or 16-bit grey or RGB with or without alpha.
bool normalise(Owned<VipsImage>& image, const ReadOptions& options, ReadResult& result) {
  VipsImage* in = image.get();
  if (options.rotate && intField(in, VIPS_META_ORIENTATION, 1) > 1) {
    if (!transform(image, [](VipsImage* i, VipsImage** o) { return vips_autorot(i, o, nullptr); })) return false;
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, 1);
    result.notices.push_back("turned upright as its EXIF orientation asks (--no-rotate keeps it as stored)");
  }
  if (vips_image_get_interpretation(image.get()) == VIPS_INTERPRETATION_CMYK) {
    const bool ownProfile = vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) != 0;
    if (!transform(image, [](VipsImage* i, VipsImage** o) {
          return vips_icc_transform(i, o, "srgb", "embedded", TRUE, "input_profile", "cmyk", "depth", 8, nullptr);
        })) {
      return false;
    }
    result.notices.push_back(ownProfile ? "CMYK converted to RGB through its colour profile"
                                        : "CMYK converted to RGB through a standard CMYK profile");
  }
  const VipsBandFormat format = vips_image_get_format(image.get());
  if (format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT) {
    const VipsInterpretation target = image.get()->Bands >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W;
    if (!transform(image, [target](VipsImage* i, VipsImage** o) { return vips_colourspace(i, o, target, nullptr); })) {
      return false;
    }
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR &&
        !transform(image, [](VipsImage* i, VipsImage** o) { return vips_cast_uchar(i, o, nullptr); })) {
      return false;
    }
  }
  const int bands = image.get()->Bands;
  if (bands > 4 && !transform(image, [](VipsImage* i, VipsImage** o) { return vips_extract_band(i, o, 0, "n", 4, nullptr); })) {
    return false;
  }
  return true;
}

void noteFrames(VipsImage* image, const std::string& format, ReadResult& result) {
  const int pages = intField(image, VIPS_META_N_PAGES, 1);
  if (pages <= 1) return;
  result.notices.push_back(format == "gif" ? "only the first of its " + std::to_string(pages) + " frames is filtered"
                                           : "only the first of its " + std::to_string(pages) + " pages is filtered");
}

// 16 bits to 8 with rounding.
inline std::uint8_t reduceSample(std::uint16_t value) {
  return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
}

// Copies the pixels, strip by strip from the top, as a sequential reader
// delivers them.
bool copyPixels(VipsImage* in, Image& image, bool progress) {
  ProgressBar bar(progress ? "reading" : "");
  const bool wide = vips_image_get_format(in) == VIPS_FORMAT_USHORT;
  Owned<VipsRegion> region(vips_region_new(in));
  constexpr int stripRows = 16;
  const std::size_t samples = image.rowBytes();
  for (int top = 0; top < image.height; top += stripRows) {
    VipsRect rect{0, top, image.width, std::min(stripRows, image.height - top)};
    if (vips_region_prepare(region.get(), &rect) != 0) return false;
    if (progress) bar.update(top, image.height);
    for (int y = top; y < top + rect.height; ++y) {
      std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * samples;
      const VipsPel* row = VIPS_REGION_ADDR(region.get(), 0, y);
      if (wide) {
        const auto* wideRow = reinterpret_cast<const std::uint16_t*>(row);
        for (std::size_t i = 0; i < samples; ++i) out[i] = reduceSample(wideRow[i]);
      } else {
        std::memcpy(out, row, samples);
      }
    }
  }
  return true;
}

void showWriting(VipsImage*, VipsProgress* progress, void* bar) {
  static_cast<ProgressBar*>(bar)->update(progress->percent, 100);
}

}  // namespace

bool startImageLibrary(std::string& reason) {
  if (VIPS_INIT("tessary") != 0) {
    reason = libraryError();
    return false;
  }
  // Its warnings repeat what the failure then says.
  g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, [](const char*, GLogLevelFlags, const char*, void*) {}, nullptr);
  vips_concurrency_set(1);  // one image at a time; batches run in separate processes
  return true;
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

ReadResult readImage(const std::string& path, const ReadOptions& options, Image& image) {
  ReadResult result;
  Owned<VipsImage> opened(openImage(path, VIPS_ACCESS_SEQUENTIAL));
  if (opened.get() == nullptr) {
    result.reason = libraryError();
    return result;
  }
  // Turning the picture needs it all at hand, so it is read again for that.
  if (options.rotate && intField(opened.get(), VIPS_META_ORIENTATION, 1) > 1 && path != "-") {
    opened.reset(openImage(path, VIPS_ACCESS_RANDOM));
    if (opened.get() == nullptr) {
      result.reason = libraryError();
      return result;
    }
  }
  image.sourceFormat = loaderFormat(opened.get());
  noteFrames(opened.get(), image.sourceFormat, result);
  const int width = opened.get()->Xsize, height = opened.get()->Ysize;
  if (width > maximumImageSide || height > maximumImageSide) {
    result.reason = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; images wider or higher than 32767 pixels cannot be filtered";
    return result;
  }
  Owned<VipsImage> ready(opened.get());
  g_object_ref(opened.get());
  if (!normalise(ready, options, result)) {
    result.reason = libraryError();
    return result;
  }
  VipsImage* in = ready.get();
  if (vips_image_get_format(in) == VIPS_FORMAT_USHORT) result.notices.push_back("16-bit samples reduced to 8 bits");
  image.width = in->Xsize;
  image.height = in->Ysize;
  image.channels = in->Bands;
  image.pixels.assign(image.rowBytes() * image.height, 0);
  if (!copyPixels(in, image, options.progress)) {
    result.reason = libraryError();
    return result;
  }
  auto metadata = std::make_shared<Metadata>();
  metadata->icc = blob(in, VIPS_META_ICC_NAME);
  metadata->exif = blob(in, VIPS_META_EXIF_NAME);
  metadata->xmp = blob(in, VIPS_META_XMP_NAME);
  metadata->iptc = blob(in, VIPS_META_IPTC_NAME);
  metadata->xres = in->Xres;
  metadata->yres = in->Yres;
  metadata->orientation = intField(in, VIPS_META_ORIENTATION, 0);
  image.metadata = std::move(metadata);
  result.ok = true;
  return result;
}

bool writeImage(int descriptor, const WriteOptions& options, const Image& image, std::string& reason) {
  Owned<VipsImage> out(vips_image_new_from_memory(image.pixels.data(), image.pixels.size(), image.width, image.height,
                                                  image.channels, VIPS_FORMAT_UCHAR));
  if (out.get() == nullptr) {
    reason = libraryError();
    return false;
  }
  const Metadata none;
  const Metadata& metadata = image.metadata ? *image.metadata : none;
  const bool grey = image.colourChannels() == 1;
  if (!transform(out, [&](VipsImage* i, VipsImage** o) {
        return vips_copy(i, o, "interpretation", grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, "xres",
                         metadata.xres, "yres", metadata.yres, nullptr);
      })) {
    reason = libraryError();
    return false;
  }
  const bool keepsAlpha = options.format != "jpg" && options.format != "ppm";
  if (image.hasAlpha() && !keepsAlpha &&
      !transform(out, [&](VipsImage* i, VipsImage** o) {
        return vips_extract_band(i, o, 0, "n", image.colourChannels(), nullptr);
      })) {
    reason = libraryError();
    return false;
  }
  // A profile is kept only where it describes the output's colours (not an
  // RGB profile on a picture filtered as grey).
  if (!metadata.icc.empty() && profileSpace(metadata.icc) == (grey ? "GRAY" : "RGB ")) {
    vips_image_set_blob_copy(out.get(), VIPS_META_ICC_NAME, metadata.icc.data(), metadata.icc.size());
  }
  if (!metadata.exif.empty()) vips_image_set_blob_copy(out.get(), VIPS_META_EXIF_NAME, metadata.exif.data(), metadata.exif.size());
  if (!metadata.xmp.empty()) vips_image_set_blob_copy(out.get(), VIPS_META_XMP_NAME, metadata.xmp.data(), metadata.xmp.size());
  if (!metadata.iptc.empty()) vips_image_set_blob_copy(out.get(), VIPS_META_IPTC_NAME, metadata.iptc.data(), metadata.iptc.size());
  if (metadata.orientation > 0) vips_image_set_int(out.get(), VIPS_META_ORIENTATION, metadata.orientation);

  std::string suffix = "." + options.format;
  if (options.quality > 0 && (options.format == "jpg" || options.format == "webp")) {
    suffix += "[Q=" + std::to_string(options.quality) + "]";
  }
  ProgressBar bar(options.progress ? "writing" : "");
  if (options.progress) {
    vips_image_set_progress(out.get(), TRUE);
    g_signal_connect(out.get(), "eval", G_CALLBACK(showWriting), &bar);
  }
  Owned<VipsTarget> target(vips_target_new_to_descriptor(descriptor));
  if (target.get() == nullptr || vips_image_write_to_target(out.get(), suffix.c_str(), target.get(), nullptr) != 0) {
    reason = libraryError();
    return false;
  }
  return true;
}

}  // namespace tessary::cli
