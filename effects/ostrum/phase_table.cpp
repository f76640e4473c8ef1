#include "effects/ostrum/phase_table.h"

#include <array>
#include <limits>

namespace tessary {
namespace {

// The entries follow extended precision's rounding where it decides them.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the 80-bit extended format");

constexpr long double pi = 3.141592653589793238462643383279502884L;

// Angles are whole multiples of 2^-48 of a half turn: on a ramp of at most
// 65534 steps a place is then off by less than 2^-33, far less than any
// place that is not a whole number and a half lies from one.
constexpr int angleBits = 48;
constexpr std::uint64_t halfTurn = std::uint64_t{1} << angleBits;

// atan(1 / t) for t >= 2 from its series, whose terms fall at least
// fourfold, in extended precision at compile time.
constexpr long double atanOfReciprocal(int t) {
  long double sum = 0, power = 1.0L / t;
  for (int k = 0; k < 40; ++k, power /= t * t) sum += (k % 2 == 0 ? power : -power) / (2 * k + 1);
  return sum;
}

// atan(1 / t) / pi for t = 1 ... 255 in those units; t = 1 is a quarter.
constexpr std::array<std::uint64_t, 256> slopeAngle = [] {
  std::array<std::uint64_t, 256> angles{};
  angles[1] = halfTurn / 4;
  for (int t = 2; t < 256; ++t) angles[t] = static_cast<std::uint64_t>(atanOfReciprocal(t) / pi * halfTurn + 0.5L);
  return angles;
}();

// On a ramp of m = 4k + 2 steps the slopes -1 and 1 lie exactly k + 1/2
// steps along, where the truncation turns. Bit k is set where the extended
// product and quotient, (pi / 4) m / pi, come out a hair below k + 1/2,
// which truncates f of both one step nearer 0.
constexpr int maxSteps = 65534;
constexpr auto quarterFallsShort = [] {
  std::array<std::uint64_t, maxSteps / 4 / 64 + 1> bits{};
  for (int k = 0; 4 * k + 2 <= maxSteps; ++k) {
    if (static_cast<int>(pi / 4 * (4 * k + 2) / pi + 0.5L) == k) bits[k / 64] |= std::uint64_t{1} << (k % 64);
  }
  return bits;
}();

}  // namespace

void makePhaseTable(int n, std::int16_t* table) {
  const auto m = static_cast<std::uint64_t>(n - 1);
  const std::uint64_t k = m / 4;
  const bool shortQuarter = m % 4 == 2 && ((quarterFallsShort[k / 64] >> (k % 64)) & 1) != 0;
  table[255] = 0;
  for (int t = 1; t <= 255; ++t) {
    // The place p = m atan(1 / t) / pi: d = -t gives trunc(p + 1/2), d = t
    // gives trunc(1/2 - p), which is 0 or minus the whole part of p - 1/2.
    const std::uint64_t place = m * slopeAngle[t], half = halfTurn / 2;
    const std::uint64_t towardZero = t == 1 && shortQuarter ? 1 : 0;
    const std::uint64_t up = ((place + half) >> angleBits) - towardZero;
    const std::uint64_t down = place > half ? ((place - half) >> angleBits) - towardZero : 0;
    table[255 - t] = static_cast<std::int16_t>(up);
    table[255 + t] = static_cast<std::int16_t>(down > 0 ? m - down : 0);
  }
}

}  // namespace tessary
