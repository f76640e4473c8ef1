// The preview area of the Effect Settings dialog and its images: the source
// pixels gathered from the host before the dialog, and the result image the
// preview run fills.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tessary {

struct Rect32 {
  std::int32_t left, top, right, bottom;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool empty() const { return !(left < right && top < bottom); }
};

// An image block with its row table, both locked while the image lives.
struct PreviewImage {
  platform::MemoryHandle block = nullptr;
  platform::MemoryHandle rowTable = nullptr;
  std::uint8_t** rows = nullptr;
  std::int32_t width = 0, height = 0;
};

struct Preview {
  Rect32 previewArea{};  // image coordinates
  PreviewImage source, result;
  void (*closeDisplay)() = nullptr;  // set by the dialog when it opens the display layer
};

extern Preview preview;

// Sizes previewArea from the host's memory allowance (after calling
// prepareEffect once more); true when it is not empty.
bool computePreviewArea();
// Requests the first row of the area and creates the source image; -108 on failure.
void beginGathering();
// Copies the delivered row into the source image; true once the area is complete.
bool gatherRow();
// Closes the display layer and frees both images; with a non-zero run result
// it also empties inRect and outRect.
void releasePreviewImages();

// Creates an image of width x height pixels of `planes` bytes with its row table.
bool createPreviewImage(PreviewImage& image, std::int32_t width, std::int32_t height, int planes);
void freePreviewImage(PreviewImage& image);

}  // namespace tessary
