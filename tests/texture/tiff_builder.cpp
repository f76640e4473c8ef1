/*
 * Builds TIFF files in memory, in either byte order, for the reader's tests. The constructor
 * writes the header and data blocks are appended after it; set and setRaw record directory entries
 * by tag, and build appends the single directory and patches its offset into the header.
 * imageBuilder turns a layout and its strips into a builder whose directory the test can still
 * change before build. BitWriter packs LZW codes and Huffman bit strings most significant bit
 * first.
 */
#include "tests/texture/tiff_builder.h"

namespace tessary::testkit {

TiffBuilder::TiffBuilder(bool bigEndian) : bigEndian_(bigEndian) {
  // The two byte-order letters, 42 and a four-byte placeholder make an 8-byte header, so the first
  // addData returns offset 8.
  bytes_ = {static_cast<std::uint8_t>(bigEndian ? 'M' : 'I'), static_cast<std::uint8_t>(bigEndian ? 'M' : 'I')};
  put16(bytes_, 42);
  put32(bytes_, 0);  // the directory offset, filled in by build
}

// Little-endian puts the low byte first and big-endian the high byte; any bits above 16 are
// dropped.
void TiffBuilder::put16(std::vector<std::uint8_t>& out, std::uint32_t value) const {
  const std::uint8_t low = value & 0xFF, high = (value >> 8) & 0xFF;
  out.push_back(bigEndian_ ? high : low);
  out.push_back(bigEndian_ ? low : high);
}

// The halves go in file order, so 0x00010002 in a little-endian file becomes 02 00 01 00.
void TiffBuilder::put32(std::vector<std::uint8_t>& out, std::uint32_t value) const {
  put16(out, bigEndian_ ? value >> 16 : value & 0xFFFF);
  put16(out, bigEndian_ ? value & 0xFFFF : value >> 16);
}

std::uint32_t TiffBuilder::addData(const std::vector<std::uint8_t>& bytes) {
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return offset;
}

void TiffBuilder::set(std::uint16_t tag, std::uint16_t type, std::initializer_list<std::uint32_t> values) {
  set(tag, type, std::vector<std::uint32_t>(values));
}

// Values are packed in file byte order by type. RATIONAL is written as value / 1, and every other
// type takes one byte per value.
void TiffBuilder::set(std::uint16_t tag, std::uint16_t type, const std::vector<std::uint32_t>& values) {
  std::vector<std::uint8_t> packed;
  for (std::uint32_t value : values) {
    if (type == tiffShort) {
      put16(packed, value);
    } else if (type == tiffLong) {
      put32(packed, value);
    } else if (type == tiffRational) {
      put32(packed, value);
      put32(packed, 1);
    } else {
      packed.push_back(static_cast<std::uint8_t>(value));
    }
  }
  Entry entry{type, static_cast<std::uint32_t>(values.size()), 0, {}};
  // Packed values of up to four bytes are zero-padded into the entry itself. Larger ones are
  // appended to the data at once, so data from a replaced entry stays unused in the file.
  if (packed.size() <= 4) {
    packed.resize(4, 0);
    entry.inlineBytes = packed;
  } else {
    entry.valueField = addData(packed);
  }
  // The map keeps entries in ascending tag order, the order TIFF directories use. Setting the same
  // tag again replaces the earlier entry.
  entries_[tag] = entry;
}

void TiffBuilder::setRaw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t valueField) {
  entries_[tag] = Entry{type, count, valueField, {}};
}

std::vector<std::uint8_t> TiffBuilder::build(std::uint32_t nextDirectory) const {
  std::vector<std::uint8_t> out = bytes_;
  // Pads to an even offset so the directory starts on a word boundary, then patches that offset
  // into header bytes 4 to 7.
  if (out.size() % 2 != 0) out.push_back(0);
  std::vector<std::uint8_t> offset;
  put32(offset, static_cast<std::uint32_t>(out.size()));
  std::copy(offset.begin(), offset.end(), out.begin() + 4);
  put16(out, static_cast<std::uint32_t>(entries_.size()));
  // Each entry takes 12 bytes: tag, type, count and a four-byte value field.
  for (const auto& [tag, entry] : entries_) {
    put16(out, tag);
    put16(out, entry.type);
    put32(out, entry.count);
    if (!entry.inlineBytes.empty()) {
      out.insert(out.end(), entry.inlineBytes.begin(), entry.inlineBytes.end());
    } else {
      put32(out, entry.valueField);
    }
  }
  put32(out, nextDirectory);
  return out;
}

// The strips are appended first, so their offsets are known. With the default layout and two
// 4-byte strips, the offsets are 8 and 12, and their 8-byte array goes to 16.
TiffBuilder imageBuilder(const ImageLayout& layout, const std::vector<std::vector<std::uint8_t>>& strips, bool bigEndian) {
  TiffBuilder builder(bigEndian);
  std::vector<std::uint32_t> offsets, counts;
  for (const auto& strip : strips) {
    offsets.push_back(builder.addData(strip));
    counts.push_back(static_cast<std::uint32_t>(strip.size()));
  }
  builder.set(256, tiffLong, {layout.width});
  builder.set(257, tiffLong, {layout.height});
  builder.set(258, tiffShort, std::vector<std::uint32_t>(layout.samples, layout.bits));
  builder.set(259, tiffShort, {layout.compression});
  builder.set(262, tiffShort, {layout.photometric});
  builder.set(273, tiffLong, offsets);
  builder.set(277, tiffShort, {layout.samples});
  builder.set(278, tiffLong, {layout.rowsPerStrip});
  builder.set(279, tiffLong, counts);
  return builder;
}

void BitWriter::put(std::uint32_t code, int width) {
  for (int i = width - 1; i >= 0; --i) {
    // used_ starts at 8, so the first bit opens a byte. put(256, 9) gives 0x80 0x00, with seven
    // bits of the second byte still free.
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
    }
    if ((code >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> used_);
    ++used_;
  }
}

// Any character other than '1' writes a 0 bit.
void BitWriter::put(const char* bits) {
  for (; *bits != '\0'; ++bits) put(*bits == '1' ? 1 : 0, 1);
}

}  // namespace tessary::testkit
