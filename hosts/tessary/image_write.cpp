/*
 * Writes an image whose rows come from a RowFill, to an open descriptor, in a format libvips picks
 * from a suffix such as ".png". writeImage makes an empty libvips image with the output's size,
 * bands and resolution, and has generateRows produce its pixels on demand. It then attaches the
 * kept metadata and writes it through a target. generateRows may run on several worker threads at
 * once: they share the RowSupply, and its mutex guards the first failure, which is reported in
 * place of libvips' own message.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "hosts/tessary/terminal.h"
#include "hosts/tessary/vips_support.h"

namespace tessary::cli {
namespace {

// What the written image's pixels come from: the rows `fill` makes, with
// the alpha left out when the format keeps none.
struct RowSupply {
  // References to writeImage's arguments, which stay alive until the write returns.
  const ImageInfo& info;
  const RowFill& fill;
  // The channels the output keeps: info.channels, or the colour channels alone for JPEG and PPM.
  int channels;  // of the written image
  std::mutex failed;
  std::string failure;  // the first fill's that failed
};

// Called by libvips' worker threads at once, each for rows of its own.
int generateRows(VipsRegion* region, void*, void* a, void*, gboolean*) {
  auto& supply = *static_cast<RowSupply*>(a);
  const VipsRect& rect = region->valid;
  const int inChannels = supply.info.channels;
  // Each call has its own row buffer, so threads filling rows at once never share one.
  std::vector<std::uint8_t> row(supply.info.rowBytes());
  for (int y = rect.top; y < rect.top + rect.height; ++y) {
    std::string reason;
    // The whole row is filled even when the region covers only part of it, then cut at rect.left.
    if (!supply.fill(y, row.data(), reason)) {
      const std::lock_guard<std::mutex> lock(supply.failed);
      if (supply.failure.empty()) supply.failure = reason;
      // Also reported to libvips so the write as a whole fails, and the failure is kept only the
      // first time.
      vips_error("tessary", "%s", reason.c_str());
      return -1;
    }
    VipsPel* out = VIPS_REGION_ADDR(region, rect.left, y);
    const std::uint8_t* in = row.data() + static_cast<std::size_t>(rect.left) * inChannels;
    if (supply.channels == inChannels) {
      std::memcpy(out, in, static_cast<std::size_t>(rect.width) * inChannels);
      continue;
    }
    // Alpha is the last channel, so copying the first `channels` bytes of each pixel drops it:
    // from RGBA to RGB, bytes 0 to 2 of every 4.
    for (int x = 0; x < rect.width; ++x, in += inChannels, out += supply.channels) {
      std::memcpy(out, in, static_cast<std::size_t>(supply.channels));
    }
  }
  return 0;
}

void showWriting(VipsImage*, VipsProgress* progress, void* bar) {
  static_cast<ProgressBar*>(bar)->update(progress->percent, 100);
}

void attachMetadata(VipsImage* out, const Metadata& metadata, bool grey) {
  // A profile is kept only where it describes the output's colours (not an
  // RGB profile on a picture filtered as grey).
  if (!metadata.icc.empty() && profileSpace(metadata.icc) == (grey ? "GRAY" : "RGB ")) {
    vips_image_set_blob_copy(out, VIPS_META_ICC_NAME, metadata.icc.data(), metadata.icc.size());
  }
  if (!metadata.exif.empty()) vips_image_set_blob_copy(out, VIPS_META_EXIF_NAME, metadata.exif.data(), metadata.exif.size());
  if (!metadata.xmp.empty()) vips_image_set_blob_copy(out, VIPS_META_XMP_NAME, metadata.xmp.data(), metadata.xmp.size());
  if (!metadata.iptc.empty()) vips_image_set_blob_copy(out, VIPS_META_IPTC_NAME, metadata.iptc.data(), metadata.iptc.size());
  // Orientation 0 means the input gave none, and none is written.
  if (metadata.orientation > 0) vips_image_set_int(out, VIPS_META_ORIENTATION, metadata.orientation);
}

// Why writing failed: the system's reason where the library passes one on
// (so a full disk says so), else what the library said last.
std::string writeFailure() {
  constexpr std::string_view systemError = "unix error: ";
  const std::string text = vips_error_buffer();
  const std::size_t at = text.find(systemError);
  if (at == std::string::npos) return libraryError();
  vips_error_clear();
  const std::size_t start = at + systemError.size();
  // From "unix error: No space left on device\n" this returns "No space left on device".
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

bool writeImage(int descriptor, const WriteOptions& options, const ImageInfo& info, const RowFill& fill,
                std::string& reason) {
  const Metadata none;
  const Metadata& metadata = info.metadata ? *info.metadata : none;
  const bool grey = info.colourChannels() == 1;
  // The format names are those formatOfName gives, so "jpeg" never reaches here.
  const bool keepsAlpha = options.format != "jpg" && options.format != "ppm";
  RowSupply supply{info, fill, keepsAlpha ? info.channels : info.colourChannels(), {}, ""};

  Owned<VipsImage> out(vips_image_new());
  vips_image_init_fields(out.get(), info.width, info.height, supply.channels, VIPS_FORMAT_UCHAR, VIPS_CODING_NONE,
                         grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, metadata.xres, metadata.yres);
  // Thin strips ask for few rows at a time, which matches fills that work from the top.
  if (vips_image_pipelinev(out.get(), VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
      vips_image_generate(out.get(), nullptr, generateRows, nullptr, &supply, nullptr) != 0) {
    reason = libraryError();
    return false;
  }
  attachMetadata(out.get(), metadata, grey);

  std::string suffix = "." + options.format;
  if (options.quality > 0 && (options.format == "jpg" || options.format == "webp")) {
    // Quality goes into the suffix as a save option, so "jpg" at 85 becomes ".jpg[Q=85]"; 0 leaves
    // the library's default.
    suffix += "[Q=" + std::to_string(options.quality) + "]";
  }
  ProgressBar bar(options.progress ? "writing" : "");
  if (options.progress) {
    vips_image_set_progress(out.get(), TRUE);
    // The handler keeps a pointer to `bar`, which stays in scope until the write has finished.
    g_signal_connect(out.get(), "eval", G_CALLBACK(showWriting), &bar);
  }
  Owned<VipsTarget> target(vips_target_new_to_descriptor(descriptor));
  if (target.get() == nullptr || vips_image_write_to_target(out.get(), suffix.c_str(), target.get(), nullptr) != 0) {
    const std::lock_guard<std::mutex> lock(supply.failed);
    // A fill's own reason is more telling than the library's message, so it wins when there is
    // one.
    reason = supply.failure.empty() ? writeFailure() : supply.failure;
    vips_error_clear();
    return false;
  }
  return true;
}

RowFill rowsOf(const Image& image) {
  // Holds `image` by reference, so the image must outlive the returned fill. It never fails and
  // can be called by several threads at once.
  return [&image](int y, std::uint8_t* row, std::string&) {
    std::memcpy(row, image.pixels.data() + image.rowBytes() * y, image.rowBytes());
    return true;
  };
}

}  // namespace tessary::cli
