/*
 * Builds one row of quorn's squares: the square colours, a mask that is 0 on the joints, and the
 * shading that this mask drives.
 */
#include "effects/quorn/tiles.h"

#include <cstring>

namespace tessary {

void squareColours(const std::uint8_t* means, std::uint8_t* colours, int W, int P, int side) {
  for (int first = 0; first < W; first += side) {
    const int end = first + side < W ? first + side : W;
    for (int x = first; x < end; ++x) std::memcpy(colours + x * P, means + first * P, static_cast<std::size_t>(P));
  }
}

void jointRow(std::uint8_t* mask, std::int32_t y, int W, std::int32_t H, int side, int joint) {
  // A horizontal joint row: with side 10, joint 3 and y 21, 21 mod 10 = 1 < 3, so the whole row
  // becomes 0.
  if (y % side < joint && y >= joint && y < H - joint) {
    std::memset(mask, 0, static_cast<std::size_t>(W));
    return;
  }
  std::memset(mask, 255, static_cast<std::size_t>(W));
  for (int first = 0; first < W; first += side) {
    const int from = first > joint ? first : joint;
    const int to = first + joint < W - joint ? first + joint : W - joint;
    for (int x = from; x < to; ++x) mask[x] = 0;
  }
}

void shadeByJoints(std::uint8_t* values, const std::uint8_t* mask, int W) {
  for (int x = 0; x < W; ++x) {
    const int a = values[x];
    // Example: a = 100 gives 160 on a square and 60 on a joint.
    values[x] = static_cast<std::uint8_t>((mask[x] * a + a * (255 - a)) / 255);
  }
}

}  // namespace tessary
