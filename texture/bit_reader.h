// Reads a buffer as a stream of bits, most significant bit of each byte first.
#pragma once

#include <cstdint>

namespace tessary {

class MsbBitReader {
 public:
  MsbBitReader(const std::uint8_t* data, std::uint32_t bytes) : data_(data), bits_(std::uint64_t{bytes} * 8) {}

  std::uint64_t remaining() const { return bits_ - position_; }

  // The next `count` bits (at most 24) as a number, zeros past the end.
  std::uint32_t peek(int count) const {
    const std::uint64_t byte = position_ >> 3;
    std::uint32_t window = 0;
    for (std::uint64_t i = 0; i < 4; ++i) {
      window <<= 8;
      if (byte + i < bits_ / 8) window |= data_[byte + i];
    }
    return (window << (position_ & 7)) >> (32 - count);
  }

  void skip(int count) { position_ += static_cast<std::uint64_t>(count); }
  void alignToByte() { position_ = (position_ + 7) & ~std::uint64_t{7}; }

 private:
  const std::uint8_t* data_;
  std::uint64_t bits_;
  std::uint64_t position_ = 0;
};

}  // namespace tessary
