// Reading and writing little-endian numbers in byte buffers.
#pragma once

#include <cstdint>

namespace tessary {

// Low byte first; p[1] is promoted to int before the shift.
inline std::uint16_t getLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Each byte is cast before its shift so p[3] << 24 stays unsigned.
inline std::uint32_t getLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Only the low 16 bits of value are kept.
inline void putLe16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Low half first, the order getLe32 reads.
inline void putLe32(std::uint8_t* p, std::uint32_t value) {
  putLe16(p, value & 0xFFFF);
  putLe16(p + 2, value >> 16);
}

}  // namespace tessary
