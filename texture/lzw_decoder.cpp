// LZW as texture files use it: codes of 9 to 12 bits, a clear code and an
// end code, and a string table that grows by one entry per code.
#include <cstring>

#include "texture/bit_reader.h"
#include "texture/tiff_decoders.h"

namespace tessary {
namespace {

constexpr std::uint32_t clearCode = 256, endCode = 257, firstFreeCode = 258, tableSize = 4096;

struct TableEntry {
  std::uint16_t prefix;  // the code of the string without its last byte
  std::uint16_t length;
  std::uint8_t last;
  std::uint8_t first;
};

// The encoder widens its codes once its next code reaches 512, 1024 and
// 2048; this decoder adds each entry one code later, so its own next code
// is one lower at the same moment.
int codeWidth(std::uint32_t nextCode) {
  if (nextCode < 511) return 9;
  if (nextCode < 1023) return 10;
  if (nextCode < 2047) return 11;
  if (nextCode < 4095) return 12;
  return 13;
}

// Writes the string of `code` (length bytes) at `out`, last byte first.
void writeString(const TableEntry* table, std::uint32_t code, std::uint8_t* out) {
  for (std::uint32_t i = table[code].length; i > 0; --i) {
    out[i - 1] = table[code].last;
    code = table[code].prefix;
  }
}

}  // namespace

int decodeLzw(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output, std::uint32_t outputBytes) {
  TableEntry table[tableSize];
  for (std::uint32_t i = 0; i < 256; ++i) {
    table[i] = {0, 1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
  }
  MsbBitReader bits(input, inputBytes);
  std::uint32_t nextCode = firstFreeCode;
  std::uint32_t previous = clearCode;  // no string yet
  std::uint32_t written = 0;
  while (written < outputBytes) {
    const int width = codeWidth(nextCode);
    if (width > 12 || bits.remaining() < static_cast<std::uint64_t>(width)) return tiffCorruptData;
    const std::uint32_t code = bits.peek(width);
    bits.skip(width);
    if (code == endCode) return tiffCorruptData;  // the strip is not full yet
    if (code == clearCode) {
      nextCode = firstFreeCode;
      previous = clearCode;
      continue;
    }
    const bool hasPrevious = previous != clearCode;
    // A code one past the table is the previous string plus its own first byte.
    if (code > nextCode || (code == nextCode && !hasPrevious)) return tiffCorruptData;
    const std::uint32_t length = code < nextCode ? table[code].length : table[previous].length + 1u;
    if (length > outputBytes - written) return tiffCorruptData;
    std::uint8_t* out = output + written;
    if (code < nextCode) {
      writeString(table, code, out);
    } else {
      writeString(table, previous, out);
      out[length - 1] = out[0];
    }
    if (hasPrevious) {
      table[nextCode] = {static_cast<std::uint16_t>(previous), static_cast<std::uint16_t>(table[previous].length + 1),
                         out[0], table[previous].first};
      ++nextCode;
    }
    previous = code;
    written += length;
  }
  return tiffOk;
}

}  // namespace tessary
