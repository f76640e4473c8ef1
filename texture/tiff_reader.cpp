/*
 * Reads a texture file in two passes. readTiffInfo parses the directory chain into a TiffLayout
 * and turns it into a TiffDescription. readTiffRows parses the chain again and checks it still
 * matches that description. Only then does RowReader fetch each row, read directly for
 * uncompressed files or cut from a decoded strip held in memory. convertRow turns each row into
 * the sink's form before the sink and the progress callback see it.
 */
#include "texture/tiff_reader.h"

#include <cstring>

#include "core/memory.h"
#include "texture/tiff_decoders.h"
#include "texture/tiff_directory.h"

namespace tessary {
namespace {

// The ColorMap holds all reds, then all greens, then all blues, as 16-bit levels. With 768 values
// there are 256 colours, so green i is map[256 + i]. Only the high byte of each level is kept.
void describe(const TiffLayout& layout, TiffDescription& description) {
  description.bitsPerPixel = static_cast<int>(layout.samples * layout.bitsPerSample);
  description.pixelKind = layout.pixelKind;
  description.width = layout.width;
  description.height = layout.height;
  std::memset(description.palette, 0, sizeof description.palette);
  const std::uint32_t colours = layout.colorMap.count / 3;
  const std::uint32_t* map = layout.colorMap.values;
  for (std::uint32_t i = 0; i < colours && i < 256; ++i) {
    description.palette[i][0] = static_cast<std::uint8_t>(map[i] >> 8);
    description.palette[i][1] = static_cast<std::uint8_t>(map[colours + i] >> 8);
    description.palette[i][2] = static_cast<std::uint8_t>(map[2 * colours + i] >> 8);
  }
}

// Samples below 8 bits become one byte each, most significant bits first;
// grey and RGB levels are stretched to 0 ... 255. Works backwards in place.
void unpackSamples(const TiffLayout& layout, std::uint8_t* row) {
  // Works backwards because sample i is read from byte i*bits/8, which is never above i, so no
  // byte is overwritten before it is read. With 4 bits, sample 5 is the low nibble of byte 2
  // (shift 8-4-4 = 0). Its level 15 becomes 15 * (255/15) = 255. Palette indices keep scale 1.
  const std::uint32_t bits = layout.bitsPerSample;
  const std::uint32_t mask = (1u << bits) - 1;
  const std::uint32_t scale = layout.pixelKind == tiffPalette ? 1 : 255 / mask;
  const std::uint32_t samples = static_cast<std::uint32_t>(layout.width) * layout.samples;
  for (std::uint32_t i = samples; i-- > 0;) {
    const std::uint64_t bit = std::uint64_t{i} * bits;
    const std::uint32_t value = row[bit >> 3] >> (8 - bits - (bit & 7)) & mask;
    row[i] = static_cast<std::uint8_t>(value * scale);
  }
}

// Each sample plus the same sample one pixel to its left.
void undoDifferencing(const TiffLayout& layout, std::uint8_t* row) {
  // Runs forwards so each sample adds its already restored left neighbour, wrapping modulo 256.
  // The first pixel's samples are left as stored.
  const std::uint32_t samples = static_cast<std::uint32_t>(layout.width) * layout.samples;
  for (std::uint32_t i = layout.samples; i < samples; ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] + row[i - layout.samples]);
  }
}

void invert(std::uint8_t* row, std::int32_t bytes) {
  for (std::int32_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(255 - row[i]);
}

// R, G, B becomes R, G, B, 0; backwards in place.
void widenRgb(std::uint8_t* row, std::int32_t width) {
  // Goes from the last pixel down because the 4-byte slot 4x..4x+3 never lies below the source
  // 3x..3x+2. For x = 1, bytes 3..5 move to 4..6. `row` must hold 4*width bytes.
  for (std::int32_t x = width; x-- > 0;) {
    row[4 * x + 3] = 0;
    row[4 * x + 2] = row[3 * x + 2];
    row[4 * x + 1] = row[3 * x + 1];
    row[4 * x] = row[3 * x];
  }
}

// Turns a row as stored (rowBytes bytes) into the form the sink takes.
void convertRow(const TiffLayout& layout, std::uint8_t* row) {
  // Unpacking comes first so every later step works on one byte per sample.
  if (layout.bitsPerSample < 8) unpackSamples(layout, row);
  if (layout.compression == compressionLzw && layout.predictor == 2) undoDifferencing(layout, row);
  if (layout.photometric == whiteIsZero) invert(row, layout.width);
  if (layout.pixelKind == tiffRgb) widenRgb(row, layout.width);
}

int decodeStrip(const TiffLayout& layout, const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output,
                std::uint32_t outputBytes) {
  // Uncompressed files never get here. Any compression other than LZW or PackBits goes to the
  // Huffman decoder, which also needs the row geometry.
  switch (layout.compression) {
    case compressionLzw:
      return decodeLzw(input, inputBytes, output, outputBytes);
    case compressionPackBits:
      return decodePackBits(input, inputBytes, output, outputBytes);
    default:
      return decodeModifiedHuffman(input, inputBytes, output, outputBytes, layout.width, layout.rowBytes);
  }
}

// The buffers of the second pass; strip buffers only for compressed files.
struct RowReader {
  const TiffFile& file;
  const TiffLayout& layout;
  std::uint8_t* row = nullptr;     // 4 bytes a pixel: room for every form of a row
  std::uint8_t* packed = nullptr;  // one strip as stored
  std::uint8_t* strip = nullptr;   // one strip decoded
  std::int32_t heldStrip = -1;

  int allocate() {
    row = static_cast<std::uint8_t*>(allocateBlock(4 * layout.width));
    if (row == nullptr) return tiffOutOfMemory;
    if (layout.compression == compressionNone) return tiffOk;
    // The largest strip must lie in the file before a buffer is taken for it.
    std::uint32_t largest = 0, at = 0;
    // The strict comparison keeps the first of several equally large strips.
    for (std::uint32_t s = 0; s < layout.stripByteCounts.count; ++s) {
      if (layout.stripByteCounts.values[s] <= largest) continue;
      largest = layout.stripByteCounts.values[s];
      at = s;
    }
    // allocateBlock takes a signed 32-bit size, so larger counts are refused.
    if (largest > 0x7FFFFFFFu) return tiffNegativeSize;
    std::uint8_t last;
    // Reading the last byte of the largest strip fails early, with the reader's error, when the
    // file is shorter than its counts claim.
    if (int error = file.read(std::uint64_t{layout.stripOffsets.values[at]} + largest - 1, &last, 1)) return error;
    packed = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::int32_t>(largest)));
    strip = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::int32_t>(layout.rowBytes * layout.rowsPerStrip)));
    return packed != nullptr && strip != nullptr ? tiffOk : tiffOutOfMemory;
  }

  void release() {
    freeBlock(row);
    freeBlock(packed);
    freeBlock(strip);
  }

  // Row y as stored, into `row`.
  int load(std::int32_t y) {
    // With rowsPerStrip 16, row 37 lies in strip 2 at row 5, which is byte 5*rowBytes of the
    // decoded strip.
    const std::int32_t s = y / layout.rowsPerStrip;
    const std::uint64_t rowInStrip = static_cast<std::uint64_t>(y % layout.rowsPerStrip) * layout.rowBytes;
    if (layout.compression == compressionNone) {
      // Uncompressed rows are read straight from the file, with no strip buffer.
      return file.read(layout.stripOffsets.values[s] + rowInStrip, row, layout.rowBytes);
    }
    if (s != heldStrip) {
      // heldStrip is cleared first so a strip whose read or decode fails is not reused later.
      heldStrip = -1;
      const std::uint32_t bytes = layout.stripByteCounts.values[s];
      if (int error = file.read(layout.stripOffsets.values[s], packed, bytes)) return error;
      // The last strip may hold fewer rows, so the decoded size comes from rowsInStrip.
      const auto decodedBytes = static_cast<std::uint32_t>(rowsInStrip(layout, s)) * layout.rowBytes;
      if (int error = decodeStrip(layout, packed, bytes, strip, decodedBytes)) return error;
      heldStrip = s;
    }
    std::memcpy(row, strip + rowInStrip, layout.rowBytes);
    return tiffOk;
  }
};

int readRows(const TiffFile& file, const TiffLayout& layout, TiffRowSink sink, void* context,
             TiffProgress progress) {
  // Without a sink nothing is allocated or read.
  if (sink == nullptr) return tiffNoConversion;
  RowReader reader{file, layout};
  int error = reader.allocate();
  // Rows go in order, so each compressed strip is decoded once. The first error from loading, the
  // sink or the progress callback ends the loop.
  for (std::int32_t y = 0; error == tiffOk && y < layout.height; ++y) {
    error = reader.load(y);
    if (error != tiffOk) break;
    convertRow(layout, reader.row);
    error = sink(context, y, reader.row);
    if (error == tiffOk && progress != nullptr && progress(y + 1, layout.height) == 0) error = tiffStopped;
  }
  // Runs whatever the result, including an allocate that failed partway.
  reader.release();
  return error;
}

}  // namespace

int readTiffInfo(TiffRead read, void* handle, TiffDescription& description) {
  TiffFile file(read, handle);
  TiffLayout layout;
  const int error = readTiffLayout(file, layout);
  if (error == tiffOk) describe(layout, description);
  // The layout's blocks are freed on success and failure alike.
  releaseTiffLayout(layout);
  return error;
}

int readTiffRows(TiffRead read, void* handle, const TiffDescription& described, TiffRowSink sink, void* context,
                 TiffProgress progress) {
  TiffFile file(read, handle);
  TiffLayout layout;
  int error = readTiffLayout(file, layout);
  if (error == tiffOk) {
    TiffDescription now;
    describe(layout, now);
    // Only size, pixel kind and bits per pixel are compared; the palette is not.
    const bool same = now.width == described.width && now.height == described.height &&
                      now.pixelKind == described.pixelKind && now.bitsPerPixel == described.bitsPerPixel;
    error = same ? readRows(file, layout, sink, context, progress) : int{tiffBadStructure};
  }
  releaseTiffLayout(layout);
  return error;
}

}  // namespace tessary
