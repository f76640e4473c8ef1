#include "effects/ostrum/phase_pairs.h"

#include "effects/ostrum/exact_divider.h"

namespace tessary {
namespace {

// c folded back into 0 ... d, as a light ramp reflected at its ends.
inline std::uint32_t fold(std::uint32_t c, std::uint32_t d) {
  if (c < d) return c;
  return (c / d) % 2 == 1 ? d - c % d : c % d;
}

// brightness = (constant + perU u' + perV v') x 255 / divisor.
struct LightRamp {
  int constant, perU, perV, divisor;
};

LightRamp rampOf(int direction, int A, int B) {
  switch (direction) {
    case 0: return {B, 0, -1, B};              // lit from the top
    case 1: return {B, 1, -1, A + B};          // top right
    case 2: return {0, 1, 0, A};               // right
    case 3: return {0, 1, 1, A + B};           // bottom right
    case 4: return {0, 0, 1, B};               // bottom
    case 5: return {A, -1, 1, A + B};          // bottom left
    case 6: return {A, -1, 0, A};              // left
    default: return {A + B, -1, -1, A + B};    // top left
  }
}

}  // namespace

void phasePairs(const std::uint8_t* below, const std::uint8_t* at, int W, int column, int row,
                const std::int16_t* phaseX, const std::int16_t* phaseY, std::uint16_t* pairs) {
  for (int x = 0; x < W; ++x) {
    const int p = below[x + 1], l = below[x], t = at[x + 1];
    // Both table entries are read, so that the choice needs no branch.
    const int across = phaseX[p - l + 255], down = phaseY[p - t + 255];
    pairs[2 * x] = static_cast<std::uint16_t>(p == l ? column + x : across);
    pairs[2 * x + 1] = static_cast<std::uint16_t>(p == t ? row : down);
  }
}

void brightnessOfPairs(const std::uint16_t* pairs, int W, int direction, int A, int B, std::uint8_t* out) {
  const LightRamp ramp = rampOf(direction, A, B);
  const ExactDivider divide(static_cast<std::uint32_t>(ramp.divisor));
  for (int x = 0; x < W; ++x) {
    const auto u = static_cast<int>(fold(pairs[2 * x], static_cast<std::uint32_t>(A)));
    const auto v = static_cast<int>(fold(pairs[2 * x + 1], static_cast<std::uint32_t>(B)));
    const auto numerator = static_cast<std::uint32_t>(ramp.constant + ramp.perU * u + ramp.perV * v);
    out[x] = static_cast<std::uint8_t>(divide(numerator * 255u));
  }
}

}  // namespace tessary
