// TIFF through libtiff. Grey and RGB images of 8 or 16 bits in contiguous
// strips are read sample for sample; anything else libtiff can decode is read
// through its RGBA interface.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "hosts/tessary/image_file.h"

namespace tessary::cli {
namespace {

// libtiff reports errors through a global handler, so the latest message is kept here to go into
// the reasons given.
std::string lastTiffError;

void onError(const char*, const char* format, va_list arguments) {
  char text[512];
  // Messages longer than the buffer are cut off, not overrun.
  std::vsnprintf(text, sizeof text, format, arguments);
  lastTiffError = text;
}

void captureMessages() {
  // Called before each open, so a message left from an earlier file is not reported; warnings are
  // dropped by clearing their handler.
  lastTiffError.clear();
  TIFFSetErrorHandler(onError);
  TIFFSetWarningHandler(nullptr);
}

struct Layout {
  std::uint32_t width = 0, height = 0;
  // Width and height stay 0 when their tags are missing; the defaulted reads fill in the rest.
  std::uint16_t samples = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, extraSamples = 0;
};

Layout layoutOf(TIFF* tiff) {
  Layout layout;
  std::uint16_t* extra = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
  // The extra-samples tag gives a count and an array; only the count is used.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &layout.extraSamples, &extra);
  // An image without a photometric tag is read as min-is-black grey.
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric)) layout.photometric = PHOTOMETRIC_MINISBLACK;
  return layout;
}

// Grey (+ alpha) or RGB (+ alpha), 8 or 16 bits, contiguous, in strips.
bool readableBySample(TIFF* tiff, const Layout& layout) {
  // Tiled, planar-separate and other bit depths go to the RGBA path.
  if (TIFFIsTiled(tiff) || layout.planar != PLANARCONFIG_CONTIG) return false;
  if (layout.bits != 8 && layout.bits != 16) return false;
  // Two samples are grey with alpha, four are RGB with alpha; any other count falls to the RGBA
  // path.
  if (layout.photometric == PHOTOMETRIC_MINISBLACK) return layout.samples == 1 || layout.samples == 2;
  if (layout.photometric == PHOTOMETRIC_RGB) return layout.samples == 3 || layout.samples == 4;
  return false;
}

bool readSamples(TIFF* tiff, const Layout& layout, Image& image, ReadResult& result) {
  image.channels = layout.samples;
  image.pixels.resize(image.rowBytes() * image.height);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
  const std::size_t samples = image.rowBytes();
  // A 16-bit line needs two bytes per sample: a 100-pixel RGB row holds 300 samples and so needs
  // 600 bytes from libtiff.
  if (line.size() < samples * (layout.bits / 8)) return false;
  for (int y = 0; y < image.height; ++y) {
    // Rows are read in ascending order, as libtiff needs for strip images read by scanline.
    if (TIFFReadScanline(tiff, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
    std::uint8_t* out = image.pixels.data() + y * samples;
    if (layout.bits == 8) {
      std::copy_n(line.data(), samples, out);
    } else {
      const auto* wide = reinterpret_cast<const std::uint16_t*>(line.data());  // libtiff gives native order
      for (std::size_t i = 0; i < samples; ++i) out[i] = reduceSample(wide[i]);
    }
  }
  // One notice for the whole image, not one per row.
  if (layout.bits == 16) result.notices.push_back(reducedNotice);
  return true;
}

bool readRgba(TIFF* tiff, const Layout& layout, Image& image) {
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(image.width) * image.height);
  // The RGBA interface decodes any layout libtiff supports into one packed 8-bit pixel per value,
  // turned so the first row is the top.
  if (!TIFFReadRGBAImageOriented(tiff, layout.width, layout.height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    return false;
  }
  // For grey images only red is taken, as the RGBA interface gives grey as equal components.
  const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_MINISWHITE;
  // Any extra sample makes the alpha channel kept, whatever that sample holds.
  image.channels = (grey ? 1 : 3) + (layout.extraSamples > 0 ? 1 : 0);
  image.pixels.resize(image.rowBytes() * image.height);
  std::uint8_t* out = image.pixels.data();
  for (std::uint32_t pixel : raster) {
    *out++ = static_cast<std::uint8_t>(TIFFGetR(pixel));
    if (!grey) {
      *out++ = static_cast<std::uint8_t>(TIFFGetG(pixel));
      *out++ = static_cast<std::uint8_t>(TIFFGetB(pixel));
    }
    if (layout.extraSamples > 0) *out++ = static_cast<std::uint8_t>(TIFFGetA(pixel));
  }
  return true;
}

}  // namespace

ReadResult readTiff(const std::string& path, Image& image) {
  ReadResult result;
  captureMessages();
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) {
    result.reason = "corrupt TIFF file (" + lastTiffError + ")";
    return result;
  }
  const Layout layout = layoutOf(tiff);
  // When the size is not accepted, acceptableSize fills the reason; the file is closed on every
  // path after it opens.
  if (acceptableSize(layout.width, layout.height, result)) {
    image.width = static_cast<int>(layout.width);
    image.height = static_cast<int>(layout.height);
    // A failed read gets libtiff's own message in its reason, which may be empty.
    result.ok = readableBySample(tiff, layout) ? readSamples(tiff, layout, image, result) : readRgba(tiff, layout, image);
    if (!result.ok) result.reason = "corrupt or unsupported TIFF file (" + lastTiffError + ")";
  }
  TIFFClose(tiff);
  return result;
}

bool writeTiff(const std::string& path, const Image& image, std::string& reason) {
  captureMessages();
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) {
    reason = lastTiffError;
    return false;
  }
  // Output is always 8-bit contiguous LZW; one colour channel is written as min-is-black grey,
  // others as RGB, with alpha tagged unassociated.
  const int colours = image.colourChannels();
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(image.channels));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // A zero request lets libtiff pick its default rows per strip.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  if (image.hasAlpha()) {
    const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, alpha);
  }
  bool ok = true;
  std::vector<std::uint8_t> line(image.rowBytes());
  for (int y = 0; ok && y < image.height; ++y) {
    // Each row is copied out because TIFFWriteScanline takes a non-const buffer.
    std::copy_n(image.pixels.data() + y * image.rowBytes(), line.size(), line.data());
    ok = TIFFWriteScanline(tiff, line.data(), static_cast<std::uint32_t>(y), 0) >= 0;
  }
  // The loop stops at the first failed line, and the flush is checked so a failed write is
  // reported before closing.
  ok = ok && TIFFFlush(tiff) == 1;
  TIFFClose(tiff);
  if (!ok) reason = lastTiffError.empty() ? "write failed" : lastTiffError;
  return ok;
}

}  // namespace tessary::cli
