// Floating-point states a host may leave the processor in: the SSE unit
// rounding another way with flush-to-zero and denormals-are-zero, or the x87
// unit at reduced precision rounding toward zero.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/floating_point.h"

namespace tessary::testing {

struct HostileFloatingPoint {
  const char* name;
  FloatingPointState state;
};

inline std::vector<HostileFloatingPoint> hostileFloatingPointStates() {
  constexpr std::uint32_t sse = FloatingPointState::standardSse;
  constexpr std::uint32_t flushAndZero = 0x8000 | 0x0040;  // FTZ and DAZ
  constexpr std::uint16_t x87 = FloatingPointState::standardX87;
  constexpr std::uint16_t precisionBits = 0x0300, towardZero = 0x0C00;
  return {
      {"sse_down_ftz_daz", {sse | 0x2000 | flushAndZero, x87}},
      {"sse_up_ftz_daz", {sse | 0x4000 | flushAndZero, x87}},
      {"sse_toward_zero_ftz_daz", {sse | 0x6000 | flushAndZero, x87}},
      {"x87_24bit_toward_zero", {sse, static_cast<std::uint16_t>((x87 & ~precisionBits) | towardZero)}},
      {"x87_53bit_toward_zero", {sse, static_cast<std::uint16_t>((x87 & ~precisionBits) | 0x0200 | towardZero)}},
  };
}

}  // namespace tessary::testing
