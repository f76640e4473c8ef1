// Builds small TIFF files byte by byte for the reader's tests, in either byte
// order: a header, data blocks, and one directory whose entries the test
// chooses freely (wrong types, counts and offsets included).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

namespace tessary::testkit {

enum : std::uint16_t { tiffByte = 1, tiffAscii = 2, tiffShort = 3, tiffLong = 4, tiffRational = 5 };

class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian = false);

  // Appends bytes to the file; returns their offset.
  std::uint32_t addData(const std::vector<std::uint8_t>& bytes);
  // An entry with these values, in the entry or at an offset as they need.
  void set(std::uint16_t tag, std::uint16_t type, std::initializer_list<std::uint32_t> values);
  void set(std::uint16_t tag, std::uint16_t type, const std::vector<std::uint32_t>& values);
  // An entry written exactly as given.
  void setRaw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t valueField);
  void remove(std::uint16_t tag) { entries_.erase(tag); }

  // The file with the directory at its end, pointing on to nextDirectory.
  std::vector<std::uint8_t> build(std::uint32_t nextDirectory = 0) const;

  void put16(std::vector<std::uint8_t>& out, std::uint32_t value) const;
  void put32(std::vector<std::uint8_t>& out, std::uint32_t value) const;

 private:
  struct Entry {
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t valueField;  // already in file byte order when inline
    std::vector<std::uint8_t> inlineBytes;
  };
  bool bigEndian_;
  std::vector<std::uint8_t> bytes_;
  std::map<std::uint16_t, Entry> entries_;
};

// A grey or RGB image with the given stored strips, everything else default.
struct ImageLayout {
  std::uint32_t width = 4, height = 2, bits = 8, samples = 1, photometric = 1, compression = 1, rowsPerStrip = 1;
};
TiffBuilder imageBuilder(const ImageLayout& layout, const std::vector<std::vector<std::uint8_t>>& strips,
                         bool bigEndian = false);

// Writes codes most significant bit first, each of its own width.
class BitWriter {
 public:
  void put(std::uint32_t code, int width);
  void put(const char* bits);  // "0010..."
  std::vector<std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int used_ = 8;
};

}  // namespace tessary::testkit
