/*
 * Opens an image file through libvips, normalises its pixels to 8 or 16-bit grey or RGB with at
 * most four bands, and hands them out one row at a time from the top. ImageReader::open reads the
 * header, refuses oversized images, normalises, works out the size after any EXIF turning and
 * gathers the metadata; next() then pulls rows through Pixels::nextStored, either directly or
 * through TurnedRows. Pixels reads the stored image in strips of 16 rows through a region, and
 * pause() drops that region so a later next() on another thread makes its own. readImage runs a
 * reader to the end into memory.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "hosts/tessary/turned_rows.h"
#include "hosts/tessary/vips_support.h"

namespace tessary::cli {
namespace {

// "" when the field is absent or cannot be read; the bytes are copied into the string, so they
// stay valid after the image is gone.
std::string blob(VipsImage* image, const char* name) {
  if (vips_image_get_typeof(image, name) == 0) return "";
  const void* data = nullptr;
  std::size_t length = 0;
  if (vips_image_get_blob(image, name, &data, &length) != 0) return "";
  return std::string(static_cast<const char*>(data), length);
}

// `otherwise` is returned both when the field is missing and when it holds no readable int.
int intField(VipsImage* image, const char* name, int otherwise) {
  int value = otherwise;
  if (vips_image_get_typeof(image, name) == 0 || vips_image_get_int(image, name, &value) != 0) return otherwise;
  return value;
}

// Matches the loader's name by prefix: "jpegload_source" begins with "jpeg" and comes back through
// formatOfName as "jpg", and "tiffload" as "tif". When the loader is unnamed or matches none of
// these, the result is "png".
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

// The image opened to be read once from the top: standard input and other
// files that cannot seek (pipes, FIFOs) through a stream, ordinary files by
// name.
VipsImage* openImage(const std::string& path) {
  // Sequential access lets libvips read the rows only once, from the top, so next() must never go
  // back to a row it has passed. A file that is cut short makes reading fail instead of passing
  // silently.
  constexpr VipsAccess access = VIPS_ACCESS_SEQUENTIAL;
  struct stat status {};
  // "-" is never stat'ed, and a path that stat cannot read also goes the stream way, so its error
  // comes from opening the source.
  if (path != "-" && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    return vips_image_new_from_file(path.c_str(), "access", access, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  }
  Owned<VipsSource> source(path == "-" ? vips_source_new_from_descriptor(0) : vips_source_new_from_file(path.c_str()));
  if (source.get() == nullptr) return nullptr;
  return vips_image_new_from_source(source.get(), "", "access", access, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
}

// Turns the opened image into 8 or 16-bit grey or RGB with or without alpha.
bool normalise(Owned<VipsImage>& image, ReadResult& result) {
  // The embedded profile is used when the file has one, and the generic "cmyk" profile when it has
  // none. Which of the two it was is checked before the transform, so the notice can name it.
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
  // 16-bit samples are left alone here and reduced per row in nextStored. Any other sample type
  // (float, signed, 32-bit) is converted to sRGB or B_W by its band count, then cast to 8 bits if
  // it is still not 8-bit.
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
  // Beyond four bands only the first four are kept, so info().channels stays between 1 and 4.
  if (bands > 4 && !transform(image, [](VipsImage* i, VipsImage** o) { return vips_extract_band(i, o, 0, "n", 4, nullptr); })) {
    return false;
  }
  return true;
}

void noteFrames(VipsImage* image, const std::string& format, ReadResult& result) {
  // An image without a page count is taken as one page, which adds no notice.
  const int pages = intField(image, VIPS_META_N_PAGES, 1);
  if (pages <= 1) return;
  result.notices.push_back(format == "gif" ? "only the first of its " + std::to_string(pages) + " frames is filtered"
                                           : "only the first of its " + std::to_string(pages) + " pages is filtered");
}

// 16 bits to 8 with rounding.
inline std::uint8_t reduceSample(std::uint16_t value) {
  // Rounds to nearest: 128 gives (32640 + 32767) / 65535 = 0 and 129 gives (32895 + 32767) / 65535
  // = 1, because 128/257 falls just below half a step. 65535 gives 255. The product stays within
  // 32 bits.
  return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
}

}  // namespace

// The normalised image as stored, the strip of it last read, and the
// turning that makes it upright when it is to be turned.
struct ImageReader::Pixels {
  // Rows asked of libvips per prepare; a 40-row image is read as strips of 16, 16 and 8 rows.
  static constexpr int stripRows = 16;
  Owned<VipsImage> image;
  Owned<VipsRegion> region;
  bool wide = false;  // 16-bit samples
  int nextRow = 0;
  // Rows from nextRow up to stripEnd are ready in the region. pause() pulls stripEnd back to
  // nextRow, so the next call prepares a fresh strip.
  int stripEnd = 0;  // the rows before it are in the region
  std::unique_ptr<TurnedRows> turned;

  // The next row as stored; false with a reason.
  bool nextStored(std::uint8_t* row, std::string& reason);
};

ImageReader::ImageReader() = default;
ImageReader::~ImageReader() = default;

ReadResult ImageReader::open(const std::string& path, const ReadOptions& options) {
  ReadResult result;
  auto pixels = std::make_unique<Pixels>();
  pixels->image.reset(openImage(path));
  VipsImage* opened = pixels->image.get();
  if (opened == nullptr) {
    result.reason = libraryError();
    return result;
  }
  info_.sourceFormat = loaderFormat(opened);
  noteFrames(opened, info_.sourceFormat, result);
  // Checked on the image as opened, before normalise adds any conversion to the pipeline.
  if (opened->Xsize > maximumImageSide || opened->Ysize > maximumImageSide) {
    result.reason = "the image is " + std::to_string(opened->Xsize) + " x " + std::to_string(opened->Ysize) +
                    " pixels; images wider or higher than 32767 pixels cannot be filtered";
    return result;
  }
  if (!normalise(pixels->image, result)) {
    result.reason = libraryError();
    return result;
  }
  VipsImage* in = pixels->image.get();
  pixels->wide = vips_image_get_format(in) == VIPS_FORMAT_USHORT;
  if (pixels->wide) result.notices.push_back("16-bit samples reduced to 8 bits");
  info_.width = in->Xsize;
  info_.height = in->Ysize;
  info_.channels = in->Bands;
  // 0 when the file names no orientation. Only 2 to 8 turn the pixels, and 1, 0 or values outside
  // that range leave them as stored.
  const int orientation = intField(in, VIPS_META_ORIENTATION, 0);
  const bool turn = options.rotate && orientation > 1 && orientation <= 8;
  if (turn) {
    pixels->turned = std::make_unique<TurnedRows>(in->Xsize, in->Ysize, in->Bands, orientation);
    info_.width = pixels->turned->width();
    info_.height = pixels->turned->height();
    result.notices.push_back("turned upright as its EXIF orientation asks (" + options.keepOrientation +
                             " keeps it as stored)");
  }
  // Orientations that swap sides also swap the horizontal and vertical resolution, so the written
  // pixels keep their proportions.
  const bool swapped = turn && TurnedRows::swapsSides(orientation);
  auto metadata = std::make_shared<Metadata>();
  metadata->icc = blob(in, VIPS_META_ICC_NAME);
  metadata->exif = blob(in, VIPS_META_EXIF_NAME);
  metadata->xmp = blob(in, VIPS_META_XMP_NAME);
  metadata->iptc = blob(in, VIPS_META_IPTC_NAME);
  metadata->xres = swapped ? in->Yres : in->Xres;
  metadata->yres = swapped ? in->Xres : in->Yres;
  // Once the pixels are turned the output is marked upright (1), so it is not turned a second time
  // when viewed. Otherwise the stored value is kept, and 0 is not written at all.
  metadata->orientation = turn ? 1 : orientation;
  info_.metadata = std::move(metadata);
  // pixels_ is set only once open has succeeded, and next() requires that.
  pixels_ = std::move(pixels);
  result.ok = true;
  return result;
}

bool ImageReader::Pixels::nextStored(std::uint8_t* row, std::string& reason) {
  const int width = image.get()->Xsize, height = image.get()->Ysize;
  const int y = nextRow;
  // A region belongs to the thread that made it.
  if (region.get() == nullptr) region.reset(vips_region_new(image.get()));
  if (region.get() == nullptr) {
    reason = libraryError();
    return false;
  }
  if (y >= stripEnd) {
    // The last strip is cut to the rows that remain: with y = 32 and height 40 it is 8 rows.
    VipsRect strip{0, y, width, std::min(stripRows, height - y)};
    if (vips_region_prepare(region.get(), &strip) != 0) {
      reason = libraryError();
      return false;
    }
    stripEnd = y + strip.height;
  }
  const VipsPel* in = VIPS_REGION_ADDR(region.get(), 0, y);
  const std::size_t samples = static_cast<std::size_t>(width) * image.get()->Bands;
  // 16-bit rows hold two bytes per sample, and each sample is reduced to one byte in `row`.
  if (wide) {
    const auto* wideRow = reinterpret_cast<const std::uint16_t*>(in);
    for (std::size_t i = 0; i < samples; ++i) row[i] = reduceSample(wideRow[i]);
  } else {
    std::memcpy(row, in, samples);
  }
  ++nextRow;
  return true;
}

void ImageReader::pause() {
  if (pixels_ == nullptr) return;
  pixels_->region.reset(nullptr);
  // Without this, a row inside the old strip would be read from the new region, which has not been
  // prepared.
  pixels_->stripEnd = pixels_->nextRow;
}

bool ImageReader::next(std::uint8_t* row) {
  // Requires a successful open(); pixels_ is null before it.
  Pixels& pixels = *pixels_;
  if (!pixels.turned) return pixels.nextStored(row, failure_);
  const auto stored = [&pixels](std::uint8_t* storedRow, std::string& reason) {
    return pixels.nextStored(storedRow, reason);
  };
  // TurnedRows asks for stored rows in order through `stored` and may need many of them before it
  // can give its first turned row.
  return pixels.turned->next(stored, row, failure_);
}

ReadResult readImage(const std::string& path, const ReadOptions& options, Image& image) {
  ImageReader reader;
  ReadResult result = reader.open(path, options);
  if (!result.ok) return result;
  static_cast<ImageInfo&>(image) = reader.info();
  // The buffer is sized for the whole image from the turned size before any row is read.
  image.pixels.assign(image.rowBytes() * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    if (!reader.next(image.pixels.data() + image.rowBytes() * y)) {
      result.ok = false;
      result.reason = reader.failure();
      return result;
    }
  }
  return result;
}

}  // namespace tessary::cli
