// Truncating division by a divisor fixed for a whole row, as a multiply.
#pragma once

#include <cstdint>

namespace tessary {

// Exact for numerators below 2^24 and at most 65535 times the divisor, and
// divisors below 2^17: the 44-bit reciprocal errs by less than 1 / divisor.
class ExactDivider {
 public:
  explicit ExactDivider(std::uint32_t divisor) : reciprocal_((std::uint64_t{1} << 44) / divisor + 1) {}
  std::uint32_t operator()(std::uint32_t numerator) const {
    return static_cast<std::uint32_t>((numerator * reciprocal_) >> 44);
  }

 private:
  std::uint64_t reciprocal_;
};

}  // namespace tessary
