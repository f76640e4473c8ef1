/*
 * A linear congruential generator whose 32-bit state wraps modulo 2^32; bits 16 to 30 give 0 to
 * 32767.
 */
#include "core/random.h"

#include <cstdint>

namespace tessary {
namespace {
std::uint32_t state = 1;
}  // namespace

int rand() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

namespace test {
void resetRandom() { state = 1; }
}  // namespace test

}  // namespace tessary
