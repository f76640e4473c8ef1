// The reader of texture files: baseline TIFF, one image, strips, samples
// interleaved; 1, 2, 4 or 8 bits per sample; grey, white-is-zero, palette or
// RGB; uncompressed, LZW (with or without horizontal differencing), PackBits
// or one-dimensional modified Huffman. Every value taken from the file is
// checked before it is used. Both passes return 0 or a TiffError.
#pragma once

#include <cstdint>

#include "texture/tiff_errors.h"

namespace tessary {

enum TiffPixelKind { tiffPalette = 0, tiffGrey = 1, tiffRgb = 2 };

struct TiffDescription {
  int bitsPerPixel;
  int pixelKind;
  std::int32_t width, height;
  std::uint8_t palette[256][4];  // red, green, blue, 0; all zero without a ColorMap
};

// Reads `count` bytes at `offset` from the start of the source into `buffer`;
// returns 0, tiffSeekFailed or tiffReadFailed (also for fewer bytes).
using TiffRead = int (*)(void* handle, std::uint32_t offset, void* buffer, std::uint32_t count);
// Takes decoded row `row`: one byte per pixel (grey level or palette index),
// or four for RGB (red, green, blue, 0). A non-zero result stops the read
// with that code.
using TiffRowSink = int (*)(void* context, std::int32_t row, const std::uint8_t* pixels);
// Told (rows done, total rows) after every row; 0 stops the read.
using TiffProgress = int (*)(std::int32_t done, std::int32_t total);

// First pass: the header and the directories.
int readTiffInfo(TiffRead read, void* handle, TiffDescription& description);
// Second pass: the directories again, then every row in order. A file that
// no longer has the size and pixel form the first pass described (it was
// changed in between) gives tiffBadStructure before any row.
int readTiffRows(TiffRead read, void* handle, const TiffDescription& described, TiffRowSink sink, void* context,
                 TiffProgress progress);

}  // namespace tessary
