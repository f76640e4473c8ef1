/*
 * Reads a TIFF header and its chain of directories into a TiffLayout. readTiffLayout sets the byte
 * order from the header and walks the chain. readDirectory reads each directory's subfile and page
 * tags first and, only for a main image, passes every entry to takeTag, which stores single values
 * or loads whole arrays through loadValues. A later main-image directory overwrites what an
 * earlier one set. completeLayout then checks the result and derives pixel kind, strip count and
 * row size. The arrays stay owned by the layout until releaseTiffLayout.
 */
#include "texture/tiff_directory.h"

#include <cstring>

#include "core/memory.h"

namespace tessary {
namespace {

enum FieldType : std::uint16_t { typeByte = 1, typeAscii = 2, typeShort = 3, typeLong = 4, typeRational = 5 };

enum Tag : std::uint16_t {
  tagNewSubfileType = 254,
  tagSubfileType = 255,
  tagImageWidth = 256,
  tagImageLength = 257,
  tagBitsPerSample = 258,
  tagCompression = 259,
  tagPhotometric = 262,
  tagFillOrder = 266,
  tagStripOffsets = 273,
  tagOrientation = 274,
  tagSamplesPerPixel = 277,
  tagRowsPerStrip = 278,
  tagStripByteCounts = 279,
  tagPlanarConfiguration = 284,
  tagPageNumber = 297,
  tagPredictor = 317,
  tagColorMap = 320,
};

// An entry is tag (2 bytes), type (2), count (4), then the value itself when it fits in 4 bytes,
// else the file offset of the values.
constexpr std::uint32_t entryBytes = 12;
constexpr std::int32_t widthLimit = 536870912;  // 2^29
// Both a value array and a decoded strip must fit in one block of at most this many bytes.
constexpr std::uint64_t largestBlock = 0x7FFFFFFF;

std::uint32_t typeBytes(std::uint16_t type) {
  switch (type) {
    case typeByte:
    case typeAscii:
      return 1;
    case typeShort:
      return 2;
    case typeLong:
      return 4;
    case typeRational:
      return 8;
    default:
      return 0;
  }
}

void releaseValues(TiffValues& values) {
  freeBlock(values.values);
  values = {};
}

// Reads every value of a directory entry into `values`, each widened to 32
// bits in place (a rational becomes numerator / denominator).
int loadValues(const TiffFile& file, const std::uint8_t* entry, TiffValues& values) {
  const std::uint32_t width = typeBytes(file.get16(entry + 2));
  if (width == 0) return tiffUnsupported;
  const std::uint32_t count = file.get32(entry + 4);
  // bytes is the size in the file and blockBytes the size after widening: three shorts take 6
  // bytes but a 12-byte block, three rationals 24 in both.
  const std::uint64_t bytes = std::uint64_t{count} * width;
  if (bytes > largestBlock) return tiffNegativeSize;
  const std::uint64_t blockBytes = std::uint64_t{count} * (width > 4 ? width : 4);
  if (blockBytes > largestBlock) return tiffOutOfMemory;

  const std::uint32_t offset = file.get32(entry + 8);
  if (bytes > 4) {
    // Values can only be as many as the file holds: its last byte must be there.
    std::uint8_t last;
    // Probing the last byte makes a count larger than the file fail here, before any block is
    // allocated.
    if (int error = file.read(std::uint64_t{offset} + bytes - 1, &last, 1)) return error;
  }
  // At least 4 bytes, so an entry with no values still gets a block.
  auto* raw = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::int32_t>(blockBytes > 4 ? blockBytes : 4)));
  if (raw == nullptr) return tiffOutOfMemory;
  if (bytes <= 4) {
    std::memcpy(raw, entry + 8, static_cast<std::size_t>(bytes));
  } else if (int error = file.read(offset, raw, static_cast<std::uint32_t>(bytes))) {
    freeBlock(raw);
    return error;
  }
  auto* widened = reinterpret_cast<std::uint32_t*>(raw);
  if (width == 8) {
    for (std::uint32_t i = 0; i < count; ++i) {  // forwards: value i lands before its own bytes
      const std::uint32_t numerator = file.get32(raw + 8 * i), denominator = file.get32(raw + 8 * i + 4);
      widened[i] = denominator != 0 ? numerator / denominator : 0;
    }
  } else {
    for (std::uint32_t i = count; i-- > 0;) {  // backwards: value i lands on or after its own bytes
      const std::uint8_t* at = raw + i * width;
      // For three shorts, value 2 moves from bytes 4-5 to 8-11, then value 1 from 2-3 to 4-7, each
      // source read before it is overwritten.
      widened[i] = width == 1 ? at[0] : width == 2 ? file.get16(at) : file.get32(at);
    }
  }
  values = {widened, count};
  return tiffOk;
}

// The first value of an entry; an entry with no values is tiffBadStructure. The loaded array is
// freed on every path.
int firstValue(const TiffFile& file, const std::uint8_t* entry, std::uint32_t& value) {
  TiffValues values;
  int error = loadValues(file, entry, values);
  if (error == tiffOk && values.count == 0) error = tiffBadStructure;
  if (error == tiffOk) value = values.values[0];
  releaseValues(values);
  return error;
}

// What a directory is: reduced-resolution images, masks and later pages are
// skipped.
struct Subfile {
  // The defaults are what a directory without these tags gets, so it counts as the main image.
  std::uint32_t newSubfileType = 0, subfileType = 1, page = 0;
  bool isMainImage() const {
    // Mask 5 tests the reduced-resolution and transparency-mask bits; page is the first PageNumber
    // value.
    return (newSubfileType & 5) == 0 && (subfileType == 1 || subfileType == 3) && page == 0;
  }
};

int takeSingleValue(std::uint16_t tag, std::uint32_t value, TiffLayout& layout) {
  // Values above 2^31 - 1 turn negative here: a negative height is refused at once, while a
  // negative width passes and fails later in completeLayout.
  const auto signedValue = static_cast<std::int32_t>(value);
  switch (tag) {
    case tagImageWidth:
      if (signedValue >= widthLimit) return tiffBadSize;
      layout.width = signedValue;
      return tiffOk;
    case tagImageLength:
      if (signedValue < 0) return tiffBadSize;
      layout.height = signedValue;
      return tiffOk;
    case tagCompression:
      if (value != compressionNone && value != compressionHuffman && value != compressionLzw &&
          value != compressionPackBits) {
        return tiffUnsupported;
      }
      layout.compression = value;
      return tiffOk;
    case tagPhotometric:
      if (value > photometricPalette) return tiffUnsupported;
      layout.photometric = value;
      return tiffOk;
    case tagFillOrder:
    case tagOrientation:
    case tagPlanarConfiguration:
      // Only the value 1 of these three tags is accepted; nothing of them is stored.
      return value == 1 ? tiffOk : tiffUnsupported;
    case tagSamplesPerPixel:
      if (value != 1 && value != 3) return tiffUnsupported;
      layout.samples = value;
      return tiffOk;
    case tagRowsPerStrip:
      // Stored signed, so 0xFFFFFFFF becomes -1, which completeLayout replaces by the height.
      layout.rowsPerStrip = signedValue;
      return tiffOk;
    case tagPredictor:
      if (value != 1 && value != 2) return tiffUnsupported;
      layout.predictor = value;
      return tiffOk;
    default:
      return tiffOk;
  }
}

int takeBitsPerSample(const TiffFile& file, const std::uint8_t* entry, TiffLayout& layout) {
  TiffValues values;
  int error = loadValues(file, entry, values);
  if (error == tiffOk && values.count == 0) error = tiffBadStructure;
  for (std::uint32_t i = 0; error == tiffOk && i < values.count; ++i) {
    const std::uint32_t bits = values.values[i];
    // Every sample must share the first one's depth: 8, 8, 8 passes, while 8, 8, 16 or a single 5
    // does not.
    if (bits != values.values[0] || (bits != 1 && bits != 2 && bits != 4 && bits != 8)) error = tiffUnsupported;
  }
  if (error == tiffOk) layout.bitsPerSample = values.values[0];
  releaseValues(values);
  return error;
}

int takeArray(const TiffFile& file, const std::uint8_t* entry, TiffValues& array) {
  // Freeing the previous array first keeps a repeated tag, or a later main-image directory, from
  // leaking it.
  releaseValues(array);
  return loadValues(file, entry, array);
}

int takeTag(const TiffFile& file, const std::uint8_t* entry, TiffLayout& layout) {
  const std::uint16_t tag = file.get16(entry);
  switch (tag) {
    case tagStripOffsets:
      return takeArray(file, entry, layout.stripOffsets);
    case tagStripByteCounts:
      return takeArray(file, entry, layout.stripByteCounts);
    case tagColorMap:
      return takeArray(file, entry, layout.colorMap);
    case tagBitsPerSample:
      return takeBitsPerSample(file, entry, layout);
    case tagImageWidth:
    case tagImageLength:
    case tagCompression:
    case tagPhotometric:
    case tagFillOrder:
    case tagOrientation:
    case tagPlanarConfiguration:
    case tagSamplesPerPixel:
    case tagRowsPerStrip:
    case tagPredictor: {
      std::uint32_t value = 0;
      if (int error = firstValue(file, entry, value)) return error;
      return takeSingleValue(tag, value, layout);
    }
    default:
      return tiffOk;  // resolutions and every other tag are not used
  }
}

// One directory of `count` entries at `offset`. Its subfile type and page
// number are read first: they decide whether its other tags are taken.
int readDirectory(const TiffFile& file, std::uint64_t offset, std::uint32_t count, TiffLayout& layout) {
  std::uint8_t entry[entryBytes];
  Subfile subfile;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Entries start 2 bytes past the directory offset, after its entry count.
    if (int error = file.read(offset + 2 + std::uint64_t{i} * entryBytes, entry, entryBytes)) return error;
    const std::uint16_t tag = file.get16(entry);
    std::uint32_t* recorded = tag == tagNewSubfileType ? &subfile.newSubfileType
                              : tag == tagSubfileType  ? &subfile.subfileType
                              : tag == tagPageNumber   ? &subfile.page
                                                       : nullptr;
    // The first pass reads only the three tags that decide whether the directory is used.
    if (recorded == nullptr) continue;
    if (int error = firstValue(file, entry, *recorded)) return error;
  }
  // A skipped directory leaves the layout unchanged; the caller still follows the chain past it.
  if (!subfile.isMainImage()) return tiffOk;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (int error = file.read(offset + 2 + std::uint64_t{i} * entryBytes, entry, entryBytes)) return error;
    if (int error = takeTag(file, entry, layout)) return error;
  }
  return tiffOk;
}

std::uint32_t largest(const TiffValues& array) {
  std::uint32_t most = 0;
  // 0 for an empty array, which completeLayout treats like byte counts that are all 0.
  for (std::uint32_t i = 0; i < array.count; ++i) most = array.values[i] > most ? array.values[i] : most;
  return most;
}

// The checks that need the whole chain, and the values derived from it.
int completeLayout(TiffLayout& layout) {
  if (layout.width <= 0 || layout.height <= 0) return tiffBadStructure;
  // A negative or too large RowsPerStrip means one strip for the whole image; 0 stays and is
  // refused next.
  if (layout.rowsPerStrip < 0 || layout.rowsPerStrip > layout.height) layout.rowsPerStrip = layout.height;
  if (layout.rowsPerStrip == 0) return tiffBadStructure;
  layout.pixelKind = layout.photometric == photometricRgb       ? tiffRgb
                     : layout.photometric == photometricPalette ? tiffPalette
                                                                : tiffGrey;
  if (layout.pixelKind == tiffPalette && layout.colorMap.values == nullptr) return tiffBadStructure;
  // Strips round up: height 100 with 30 rows a strip gives 4, the last holding 10 (see
  // rowsInStrip).
  const std::int64_t strips = (std::int64_t{layout.height} + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
  layout.strips = static_cast<std::int32_t>(strips);
  if (layout.stripOffsets.values == nullptr || layout.stripOffsets.count != strips) return tiffBadStructure;
  // Uncompressed strips need no byte counts; compressed ones need one per strip, not all 0.
  if (layout.compression != compressionNone &&
      (layout.stripByteCounts.values == nullptr || layout.stripByteCounts.count != strips ||
       largest(layout.stripByteCounts) == 0)) {
    return tiffBadStructure;
  }
  // RGB rows are widened from three samples a pixel, the others hold one.
  if (layout.samples != (layout.pixelKind == tiffRgb ? 3u : 1u)) return tiffNoConversion;
  // Rounded up to whole bytes: 100 pixels of 1-bit grey take 13 bytes, of 8-bit RGB 300.
  const std::uint64_t rowBytes = (std::uint64_t{static_cast<std::uint32_t>(layout.width)} * layout.samples *
                                      layout.bitsPerSample + 7) / 8;
  layout.rowBytes = static_cast<std::uint32_t>(rowBytes);
  // A decoded strip must fit in one block.
  if (rowBytes * static_cast<std::uint64_t>(layout.rowsPerStrip) > largestBlock) return tiffBadSize;
  return tiffOk;
}

}  // namespace

int TiffFile::read(std::uint64_t offset, void* buffer, std::uint32_t count) const {
  // Offsets beyond 32 bits cannot be passed to the read function, so they count as a failed seek.
  if (offset > 0xFFFFFFFFu) return tiffSeekFailed;
  return read_(handle_, static_cast<std::uint32_t>(offset), buffer, count);
}

std::uint16_t TiffFile::get16(const std::uint8_t* bytes) const {
  return bigEndian_ ? static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1])
                    : static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

std::uint32_t TiffFile::get32(const std::uint8_t* bytes) const {
  // Big-endian puts the first half high; little-endian the second.
  const std::uint32_t first = get16(bytes), second = get16(bytes + 2);
  return bigEndian_ ? first << 16 | second : second << 16 | first;
}

int readTiffLayout(TiffFile& file, TiffLayout& layout) {
  std::uint8_t header[8];
  if (int error = file.read(0, header, sizeof header)) return error;
  // 'II' means little-endian and 'MM' big-endian; 42 must follow in that byte order.
  if (header[0] == 'I' && header[1] == 'I') {
    file.setBigEndian(false);
  } else if (header[0] == 'M' && header[1] == 'M') {
    file.setBigEndian(true);
  } else {
    return tiffBadStructure;
  }
  if (file.get16(header + 2) != 42) return tiffBadStructure;

  // A chain that comes back to a directory it has passed would never end:
  // compare each offset with one remembered at doubling distances.
  std::uint32_t remembered = 0;
  // Starting at 0 is harmless, since offset 0 ends the loop. With A pointing to B and B back to A,
  // A is remembered after the first step, so the second visit of A is caught.
  std::uint64_t steps = 0, distance = 1;
  for (std::uint32_t offset = file.get32(header + 4); offset != 0;) {
    if (offset == remembered) return tiffBadStructure;
    std::uint8_t countBytes[2];
    if (file.read(offset, countBytes, 2) != tiffOk) break;  // the chain simply ends here
    const std::uint32_t count = file.get16(countBytes);
    if (int error = readDirectory(file, offset, count, layout)) return error;
    std::uint8_t next[4];
    if (int error = file.read(std::uint64_t{offset} + 2 + std::uint64_t{count} * entryBytes, next, 4)) return error;
    if (++steps == distance) {
      remembered = offset;
      steps = 0;
      distance *= 2;
    }
    offset = file.get32(next);
  }
  // The checks run once, on what the main-image directories left in the layout.
  return completeLayout(layout);
}

void releaseTiffLayout(TiffLayout& layout) {
  releaseValues(layout.stripOffsets);
  releaseValues(layout.stripByteCounts);
  releaseValues(layout.colorMap);
}

std::int32_t rowsInStrip(const TiffLayout& layout, std::int32_t strip) {
  // Every strip holds rowsPerStrip rows except the last, which holds the rest.
  return strip + 1 < layout.strips ? layout.rowsPerStrip : layout.height - (layout.strips - 1) * layout.rowsPerStrip;
}

}  // namespace tessary
