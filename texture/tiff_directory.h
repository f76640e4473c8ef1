// The header and directory chain of a texture file: what they say about the
// image, read through the caller's read function and checked.
#pragma once

#include <cstdint>

#include "texture/tiff_reader.h"

namespace tessary {

enum TiffCompression : std::uint32_t {
  compressionNone = 1,
  compressionHuffman = 2,  // one-dimensional modified Huffman
  compressionLzw = 5,
  compressionPackBits = 32773,
};

enum TiffPhotometric : std::uint32_t { whiteIsZero = 0, blackIsZero = 1, photometricRgb = 2, photometricPalette = 3 };

// The file through its read function, in its own byte order.
class TiffFile {
 public:
  TiffFile(TiffRead read, void* handle) : read_(read), handle_(handle) {}
  // Reads count bytes at offset; offsets past 4 GB cannot be read.
  int read(std::uint64_t offset, void* buffer, std::uint32_t count) const;
  std::uint16_t get16(const std::uint8_t* bytes) const;
  std::uint32_t get32(const std::uint8_t* bytes) const;
  void setBigEndian(bool big) { bigEndian_ = big; }

 private:
  TiffRead read_;
  void* handle_;
  bool bigEndian_ = false;
};

// All values of one tag, each widened to 32 bits, in a memory block.
struct TiffValues {
  std::uint32_t* values = nullptr;
  std::uint32_t count = 0;
};

struct TiffLayout {
  std::int32_t width = 0, height = 0;
  std::int32_t rowsPerStrip = -1;  // negative: all rows in one strip
  std::uint32_t bitsPerSample = 1, samples = 1, predictor = 1;
  std::uint32_t compression = compressionNone, photometric = blackIsZero;
  TiffValues stripOffsets, stripByteCounts, colorMap;
  // Derived from the above once the chain is read.
  std::int32_t strips = 0;
  std::uint32_t rowBytes = 0;
  int pixelKind = tiffGrey;
};

// Reads the header and every directory of the chain into `layout`, then
// checks and completes it. The layout's blocks are the caller's to release,
// whatever the result.
int readTiffLayout(TiffFile& file, TiffLayout& layout);
void releaseTiffLayout(TiffLayout& layout);

// Rows held by strip s.
std::int32_t rowsInStrip(const TiffLayout& layout, std::int32_t strip);

}  // namespace tessary
