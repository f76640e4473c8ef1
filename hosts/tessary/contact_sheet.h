// A contact sheet picture: small copies of images in a grid, each with its
// caption underneath.
#pragma once

#include <string>
#include <vector>

#include "hosts/tessary/image_file.h"

namespace tessary::cli {

struct SheetTile {
  std::string caption;
  const Image* image;
};

// Writes the tiles, `columns` to a row, each `tileWidth` pixels wide, to
// `path` as a JPEG; false with a reason.
bool writeContactSheetPicture(const std::vector<SheetTile>& tiles, int columns, int tileWidth, const std::string& path,
                              std::string& reason);

}  // namespace tessary::cli
