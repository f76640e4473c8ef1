/*
 * Builds a contact sheet picture with libvips. Each tile's pixels are wrapped as a VipsImage, cut
 * to their colour bands, made RGB, scaled to the tile width and stacked above a white caption
 * strip. The tiles are then joined into a grid, framed in white and written to the path. Every
 * intermediate image goes into one Scratch, which unrefs them all when writeContactSheetPicture
 * returns, so every image lives until the file is written. A failed step stops the work and hands
 * back the vips error text as the reason.
 */
#include "hosts/tessary/contact_sheet.h"

#include <vips/vips.h>

namespace tessary::cli {
namespace {

// Every image made along the way, released together.
struct Scratch {
  std::vector<VipsImage*> images;
  // The one-value white background shared by every join, freed with the images.
  VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
  ~Scratch() {
    for (VipsImage* image : images) g_object_unref(image);
    vips_area_unref(VIPS_AREA(white));
  }
  // Records an image for release and hands it back, so a vips result can be wrapped in keep where
  // it is used.
  VipsImage* keep(VipsImage* image) {
    images.push_back(image);
    return image;
  }
};

// The tile of one image: reduced to `width`, RGB, its caption below on white.
VipsImage* tileOf(const SheetTile& tile, int width, Scratch& scratch) {
  const Image& image = *tile.image;
  // libvips wraps this buffer without copying it, so tile.image must stay alive until the picture
  // is written.
  VipsImage* pixels = scratch.keep(vips_image_new_from_memory(image.pixels.data(), image.pixels.size(), image.width,
                                                              image.height, image.channels, VIPS_FORMAT_UCHAR));
  VipsImage* colour = nullptr;
  // Only the colour bands are kept, alpha dropped: n = colourChannels() bands from band 0.
  if (vips_extract_band(pixels, &colour, 0, "n", image.colourChannels(), nullptr) != 0) return nullptr;
  scratch.keep(colour);
  // A grey tile becomes three equal bands, so every tile joins as RGB.
  if (image.colourChannels() == 1) {
    VipsImage* rgb = nullptr;
    VipsImage* bands[3] = {colour, colour, colour};
    if (vips_bandjoin(bands, &rgb, 3, nullptr) != 0) return nullptr;
    colour = scratch.keep(rgb);
  }
  VipsImage* small = nullptr;
  // The scale keeps the aspect: a 1000-pixel-wide image at width 200 is scaled by 0.2.
  if (vips_resize(colour, &small, static_cast<double>(width) / image.width, nullptr) != 0) return nullptr;
  scratch.keep(small);
  VipsImage* text = nullptr;
  // The caption wraps at width - 8 so it fits between the 4-pixel margins the strip adds.
  if (vips_text(&text, tile.caption.c_str(), "font", "sans 9", "width", width - 8, nullptr) != 0) return nullptr;
  scratch.keep(text);
  // The caption's coverage as dark ink on a white strip.
  VipsImage* ink = nullptr;
  if (vips_invert(text, &ink, nullptr) != 0) return nullptr;
  scratch.keep(ink);
  VipsImage* strip = nullptr;
  // The ink sits 4 pixels in and 3 down on a strip of the full tile width; 20-pixel-tall text
  // gives a 26-pixel strip.
  if (vips_embed(ink, &strip, 4, 3, width, text->Ysize + 6, "extend", VIPS_EXTEND_WHITE, nullptr) != 0) return nullptr;
  scratch.keep(strip);
  VipsImage* stripRgb = nullptr;
  VipsImage* stripBands[3] = {strip, strip, strip};
  if (vips_bandjoin(stripBands, &stripRgb, 3, nullptr) != 0) return nullptr;
  scratch.keep(stripRgb);
  VipsImage* joined = nullptr;
  // expand lets a scaled image slightly narrower than the strip join it, the gap filled white.
  if (vips_join(small, stripRgb, &joined, VIPS_DIRECTION_VERTICAL, "expand", TRUE, "background", scratch.white,
                nullptr) != 0) {
    return nullptr;
  }
  return scratch.keep(joined);
}

}  // namespace

bool writeContactSheetPicture(const std::vector<SheetTile>& tiles, int columns, int tileWidth, const std::string& path,
                              std::string& reason) {
  Scratch scratch;
  std::vector<VipsImage*> made;
  for (const SheetTile& tile : tiles) {
    VipsImage* image = tileOf(tile, tileWidth, scratch);
    // A failed tile ends the loop; the size check below then reports the vips error.
    if (image == nullptr) break;
    made.push_back(image);
  }
  VipsImage* sheet = nullptr;
  // Tiles are laid out `columns` to a row with 6 pixels between them.
  if (made.size() != tiles.size() ||
      vips_arrayjoin(made.data(), &sheet, static_cast<int>(made.size()), "across", columns, "shim", 6, "background",
                     scratch.white, nullptr) != 0) {
    reason = vips_error_buffer();
    vips_error_clear();
    return false;
  }
  scratch.keep(sheet);
  VipsImage* framed = nullptr;
  // A 6-pixel white border on every side, so the sheet grows by 12 each way; framed is kept only
  // once embed has succeeded.
  if (vips_embed(sheet, &framed, 6, 6, sheet->Xsize + 12, sheet->Ysize + 12, "extend", VIPS_EXTEND_WHITE, nullptr) != 0 ||
      vips_image_write_to_file(scratch.keep(framed), path.c_str(), "Q", 75, "strip", TRUE, nullptr) != 0) {
    reason = vips_error_buffer();
    vips_error_clear();
    return false;
  }
  return true;
}

}  // namespace tessary::cli
