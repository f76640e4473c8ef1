/*
 * Builds and reads images stored as an uncompressed little-endian TIFF in one movable block.
 * createImageBlock lays out the 8-byte header, the X and Y resolution rationals at bytes 8 to 23,
 * the directory at byte 24, the bits-per-sample or colour-map values, the strip offset and count
 * arrays when there are several strips, and then the pixel rows. DirectoryWriter fills the
 * directory entries one after another. buildRowTable reads a directory back through
 * DirectoryReader, which bounds every offset by the image size, and returns a block holding one
 * pointer per requested row.
 */
#include "core/image_block.h"

#include <cstring>

#include "core/little_endian.h"
#include "core/memory.h"

namespace tessary {
namespace {

// Value widths are 1, 2 and 4 bytes; a rational is two longs, numerator then denominator.
enum FieldType : std::uint16_t { typeByte = 1, typeShort = 3, typeLong = 4, typeRational = 5 };

// The directory follows the 8-byte header and the two resolution rationals.
constexpr std::uint32_t kDirectoryOffset = 24;
// Tag 2 bytes, type 2, count 4, then 4 bytes that hold the value itself when it fits or an offset
// to the values.
constexpr std::uint32_t kEntryBytes = 12;
// Largest block accepted, so every offset and size fits a signed 32-bit value.
constexpr std::int64_t kMaxBlockBytes = 0x7FFFFFFF;

// Writes the directory entries in order, each with its value or offset.
class DirectoryWriter {
 public:
  explicit DirectoryWriter(std::uint8_t* entry) : entry_(entry) {}
  void add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    putLe16(entry_, tag);
    putLe16(entry_ + 2, type);
    putLe32(entry_ + 4, count);
    // A single short goes in the first two bytes of the value field, with the other two zeroed;
    // anything else is written as 32 bits, which is the value for a long and the offset for an
    // array.
    if (type == typeShort && count == 1) {
      putLe16(entry_ + 8, value);
      putLe16(entry_ + 10, 0);
    } else {
      putLe32(entry_ + 8, value);
    }
    entry_ += kEntryBytes;
  }
  // Just past the last entry, where the 4-byte next-directory offset goes.
  std::uint8_t* end() const { return entry_; }

 private:
  std::uint8_t* entry_;
};

}  // namespace

platform::MemoryHandle createImageBlock(std::int32_t width, std::int32_t height, int kind, int bitsPerSample,
                                        std::int32_t rowsPerStrip, std::int32_t xResolution, std::int32_t yResolution,
                                        const std::uint8_t* palette, bool fillWhite) {
  const bool paletteKind = kind == imageKindPalette;
  if (paletteKind && palette == nullptr) return nullptr;
  if (width <= 0 || height <= 0 || bitsPerSample <= 0 || bitsPerSample > 8) return nullptr;
  const std::int64_t samples = kind == imageKindRgb ? 3 : 1;
  // Rows are padded to whole bytes: for example, width 10 grey at 1 bit gives (10 + 7) / 8 = 2
  // bytes.
  const std::int64_t rowBytes = (width * samples * bitsPerSample + 7) / 8;
  if (rowsPerStrip == automaticStrips) {
    // Rounds the strip count up so each strip holds about 8 KB: 100 rows of 300 bytes are 30000
    // bytes, giving 4 strips of (100 + 3) / 4 = 25 rows.
    const std::int64_t strips = (height * rowBytes + 8191) / 8192;
    rowsPerStrip = strips == 0 ? height : static_cast<std::int32_t>((height + strips - 1) / strips);
  }
  // A count that is out of range gives one strip holding every row.
  if (rowsPerStrip > height || rowsPerStrip <= 0) rowsPerStrip = height;
  const std::int64_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  const std::int64_t stripBytes = rowsPerStrip * rowBytes;

  // The palette kind adds the colour-map entry.
  const std::uint32_t entries = paletteKind ? 14 : 13;
  // Directory size is a 2-byte count, the entries, and a 4-byte next offset: 13 entries end at 24
  // + 2 + 156 + 4 = 186.
  const std::uint32_t directoryEnd = kDirectoryOffset + 2 + entries * kEntryBytes + 4;
  const std::uint32_t colours = 1u << bitsPerSample;
  // Values too large for an entry: three shorts of bits per sample for RGB, or three channels of
  // 2^bits shorts for a palette (1536 bytes at 8 bits).
  const std::int64_t extraBytes = kind == imageKindRgb ? 6 : paletteKind ? 3 * colours * 2 : 0;
  // A single strip keeps its offset and byte count in the entries themselves; several strips need
  // two arrays of 4-byte values.
  const std::int64_t stripArrays = strips > 1 ? strips * 8 : 0;
  const std::int64_t pixelStart = directoryEnd + extraBytes + stripArrays;
  const std::int64_t totalBytes = pixelStart + height * rowBytes;
  if (totalBytes > kMaxBlockBytes) return nullptr;

  platform::MemoryHandle handle = allocateUnlockedBlock(static_cast<std::uint32_t>(totalBytes));
  if (handle == nullptr) return nullptr;
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(handle));
  if (image == nullptr) {
    platform::freeMemory(handle);
    return nullptr;
  }
  // Only the pixel bytes keep this fill; the header, directory and value arrays are all written
  // below.
  std::memset(image, fillWhite ? 255 : 0, static_cast<std::size_t>(totalBytes));

  // 'II' marks little-endian byte order and 42 is the TIFF identifier; bytes 4 to 7 point at the
  // directory.
  image[0] = 'I';
  image[1] = 'I';
  putLe16(image + 2, 42);
  putLe32(image + 4, kDirectoryOffset);
  // Each resolution is stored as the rational value / 1, which tags 282 and 283 reference at
  // offsets 8 and 16.
  putLe32(image + 8, static_cast<std::uint32_t>(xResolution));
  putLe32(image + 12, 1);
  putLe32(image + 16, static_cast<std::uint32_t>(yResolution));
  putLe32(image + 20, 1);

  std::uint8_t* extra = image + directoryEnd;
  const auto extraOffset = directoryEnd;
  const auto offsetsOffset = static_cast<std::uint32_t>(directoryEnd + extraBytes);
  const auto countsOffset = static_cast<std::uint32_t>(offsetsOffset + strips * 4);
  // The last strip holds the remaining rows: 100 rows in strips of 30 give 4 strips, the last of
  // 10 rows.
  const auto lastStripBytes = static_cast<std::uint32_t>((height - (strips - 1) * rowsPerStrip) * rowBytes);

  putLe16(image + kDirectoryOffset, static_cast<std::uint16_t>(entries));
  DirectoryWriter directory(image + kDirectoryOffset + 2);
  directory.add(254, typeLong, 1, 0);
  directory.add(256, typeLong, 1, static_cast<std::uint32_t>(width));
  directory.add(257, typeLong, 1, static_cast<std::uint32_t>(height));
  // Three samples keep their bit depths in the extra area; one sample keeps its depth in the
  // entry.
  directory.add(258, typeShort, static_cast<std::uint32_t>(samples), samples == 1 ? bitsPerSample : extraOffset);
  // Colour map of 3 x 2^bits shorts, stored at the same extra offset because grey and palette
  // images keep no bits array there.
  if (paletteKind) directory.add(320, typeShort, 3 * colours, extraOffset);
  // Compression 1 is none; the kind values equal the photometric codes (1 black-is-zero grey, 2
  // RGB, 3 palette); resolution unit 2 is the inch.
  directory.add(259, typeShort, 1, 1);
  directory.add(262, typeShort, 1, static_cast<std::uint32_t>(kind));
  directory.add(296, typeShort, 1, 2);
  // Strip offsets: the array when there are several strips, else the pixel start itself.
  directory.add(273, typeLong, static_cast<std::uint32_t>(strips),
                strips > 1 ? offsetsOffset : static_cast<std::uint32_t>(pixelStart));
  directory.add(277, typeShort, 1, static_cast<std::uint32_t>(samples));
  directory.add(278, typeLong, 1, static_cast<std::uint32_t>(rowsPerStrip));
  // Strip byte counts likewise; a single strip's count covers all of its rows.
  directory.add(279, typeLong, static_cast<std::uint32_t>(strips), strips > 1 ? countsOffset : lastStripBytes);
  directory.add(282, typeRational, 1, 8);
  directory.add(283, typeRational, 1, 16);
  // A zero next-directory offset means the block holds one image.
  putLe32(directory.end(), 0);

  if (kind == imageKindRgb) {
    for (int i = 0; i < 3; ++i) putLe16(extra + 2 * i, static_cast<std::uint32_t>(bitsPerSample));
  } else if (paletteKind) {
    // All red values, then all green, then all blue, each byte x 256.
    for (std::uint32_t channel = 0; channel < 3; ++channel) {
      for (std::uint32_t i = 0; i < colours; ++i) {
        // Palette entries are 4 bytes (R, G, B, spare); x 256 scales 0..255 into TIFF's 16-bit
        // range, so 255 becomes 65280.
        putLe16(extra + 2 * (channel * colours + i), palette[4 * i + channel] * 256u);
      }
    }
  }
  if (strips > 1) {
    for (std::int64_t s = 0; s < strips; ++s) {
      putLe32(image + offsetsOffset + 4 * s, static_cast<std::uint32_t>(pixelStart + s * stripBytes));
      // Every strip but the last holds stripBytes.
      putLe32(image + countsOffset + 4 * s, static_cast<std::uint32_t>(s + 1 < strips ? stripBytes : lastStripBytes));
    }
  }
  platform::unlockMemory(handle);
  return handle;
}

namespace {

// Reads values of a directory, every offset checked against the image size.
class DirectoryReader {
 public:
  // A block too short for the header, the count or all the entries leaves the reader invalid.
  DirectoryReader(const std::uint8_t* image, std::uint32_t size) : image_(image), size_(size) {
    if (size < 8) return;
    const std::uint32_t offset = getLe32(image + 4);
    // Compared by subtraction so that a huge offset cannot wrap a sum.
    if (offset > size || size - offset < 2) return;
    const std::uint32_t count = getLe16(image + offset);
    // Dividing instead of multiplying by the count keeps this check free of overflow.
    if ((size - offset - 2) / kEntryBytes < count) return;
    entries_ = image + offset + 2;
    count_ = count;
  }
  bool valid() const { return entries_ != nullptr; }

  // Value `index` of `tag`, or `fallback` when the tag is absent or its
  // values lie outside the image.
  std::uint32_t value(std::uint16_t tag, std::uint32_t fallback, std::uint32_t index = 0) const {
    for (std::uint32_t e = 0; e < count_; ++e) {
      const std::uint8_t* entry = entries_ + e * kEntryBytes;
      if (getLe16(entry) != tag) continue;
      const std::uint16_t type = getLe16(entry + 2);
      const std::uint32_t count = getLe32(entry + 4);
      // Rationals and unknown types get width 0 and so the fallback.
      const std::uint32_t width = type == typeByte ? 1 : type == typeShort ? 2 : type == typeLong ? 4 : 0;
      if (width == 0 || index >= count) return fallback;
      const std::uint8_t* values = entry + 8;
      // Values of 4 bytes or fewer sit in the entry; larger arrays are read at the offset, which
      // must leave room up to value `index`.
      if (count * static_cast<std::uint64_t>(width) > 4) {
        const std::uint32_t offset = getLe32(entry + 8);
        if (offset > size_ || (size_ - offset) / width <= index) return fallback;
        values = image_ + offset;
      }
      const std::uint8_t* at = values + index * width;
      return width == 1 ? at[0] : width == 2 ? getLe16(at) : getLe32(at);
    }
    return fallback;
  }

 private:
  const std::uint8_t* image_;
  std::uint32_t size_;
  const std::uint8_t* entries_ = nullptr;
  std::uint32_t count_ = 0;
};

}  // namespace

platform::MemoryHandle buildRowTable(const std::uint8_t* image, std::uint32_t imageBytes, std::int32_t firstColumn,
                                     std::int32_t rowCount, std::int32_t firstRow) {
  DirectoryReader directory(image, imageBytes);
  if (!directory.valid() || rowCount <= 0 || firstRow < 0 || firstColumn < 0) return nullptr;
  // Absent tags default to one sample of one bit; rows per strip defaults to the height, which
  // means one strip.
  const std::uint64_t samples = directory.value(277, 1);
  const std::uint64_t bits = directory.value(258, 1);
  const std::uint64_t width = directory.value(256, 0);
  const std::uint64_t rowsPerStrip = directory.value(278, directory.value(257, 0));
  const std::uint64_t rowBytes = (width * samples * bits + 7) / 8;
  // Byte offset of the first column at one byte per sample: column 5 of an RGB image starts 15
  // bytes in.
  const std::uint64_t columnBytes = static_cast<std::uint64_t>(firstColumn) * samples;
  if (rowsPerStrip == 0 || columnBytes > rowBytes) return nullptr;
  const std::uint64_t tableBytes = static_cast<std::uint64_t>(rowCount) * sizeof(void*);
  if (tableBytes > static_cast<std::uint64_t>(kMaxBlockBytes)) return nullptr;  // nor wrap in 32 bits

  platform::MemoryHandle handle = allocateUnlockedBlock(static_cast<std::uint32_t>(tableBytes));
  if (handle == nullptr) return nullptr;
  auto** table = static_cast<const std::uint8_t**>(platform::lockMemory(handle));
  if (table == nullptr) {
    platform::freeMemory(handle);
    return nullptr;
  }
  for (std::int32_t r = 0; r < rowCount; ++r) {
    const std::uint64_t row = static_cast<std::uint64_t>(r) + firstRow;
    // Row 70 with 25 rows per strip is row 20 of strip 2.
    const std::uint32_t strip = static_cast<std::uint32_t>(row / rowsPerStrip);
    // A missing offset falls back to imageBytes, which the bounds check below rejects whenever
    // rows have any bytes.
    const std::uint64_t stripOffset = directory.value(273, imageBytes, strip);
    const std::uint64_t offset = stripOffset + (row % rowsPerStrip) * rowBytes;
    // A row running past the end frees the partly filled table and fails the whole call.
    if (offset + rowBytes > imageBytes) {
      platform::unlockMemory(handle);
      platform::freeMemory(handle);
      return nullptr;
    }
    table[r] = image + offset + columnBytes;
  }
  platform::unlockMemory(handle);
  return handle;
}

}  // namespace tessary
