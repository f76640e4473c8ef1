// Images held in one movable memory block laid out as an uncompressed
// little-endian TIFF file, reached row by row through a table of row
// pointers. The preview images and the textures are kept this way.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tessary {

enum ImageKind { imageKindGrey = 1, imageKindRgb = 2, imageKindPalette = 3 };

constexpr std::int32_t automaticStrips = 0;

// A block of width x height pixels of `kind` (palette: 2^bits entries of R,
// G, B and a spare byte, required for the palette kind) with bitsPerSample bits per sample, split into
// strips of rowsPerStrip rows (automaticStrips: about 8 KB each). With
// fillWhite every byte is 255. Returns the unlocked block, or null.
platform::MemoryHandle createImageBlock(std::int32_t width, std::int32_t height, int kind, int bitsPerSample,
                                        std::int32_t rowsPerStrip, std::int32_t xResolution, std::int32_t yResolution,
                                        const std::uint8_t* palette, bool fillWhite);

// An unlocked block of rowCount pointers into the image of imageBytes bytes
// (a block from createImageBlock, or a TIFF resource): entry r points at image
// row firstRow + r, column firstColumn, as its directory describes. Null on
// failure, also when a row would lie outside the image.
platform::MemoryHandle buildRowTable(const std::uint8_t* image, std::uint32_t imageBytes, std::int32_t firstColumn,
                                     std::int32_t rowCount, std::int32_t firstRow);

}  // namespace tessary
