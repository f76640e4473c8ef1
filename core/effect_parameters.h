// The parameter block the host keeps between runs under the record's
// paramHandle: a pointer to a pointer to the 278-byte EffectParameters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessary {

constexpr int texturePathBytes = 256;

struct EffectParameters {
  std::int16_t slider1;         // 0
  std::int16_t slider2;         // 2: for list effects the 0-based list index
  std::int16_t slider3;         // 4
  std::int16_t textureType;     // 6
  std::int16_t textureScaling;  // 8
  std::int16_t textureRelief;   // 10
  std::int16_t textureInvert;   // 12
  std::int16_t lightPosition;   // 14
  char texturePath[texturePathBytes];  // 16
  std::uint16_t colour[3];      // 272
};

static_assert(sizeof(EffectParameters) == 278);
static_assert(offsetof(EffectParameters, textureType) == 6);
static_assert(offsetof(EffectParameters, lightPosition) == 14);
static_assert(offsetof(EffectParameters, texturePath) == 16);
static_assert(offsetof(EffectParameters, colour) == 272);

// The block is one allocation: a pointer-sized header holding the address of
// the EffectParameters that follow it; the handle is the block's address.
constexpr std::size_t parameterBlockBytes = sizeof(void*) + sizeof(EffectParameters);

inline EffectParameters* parametersOf(void* handle) {
  return handle != nullptr ? *static_cast<EffectParameters**>(handle) : nullptr;
}

}  // namespace tessary
