#include "effects/fennow/positions.h"

#include <cstddef>

#include "core/random.h"

namespace tessary {
namespace {

// One draw: the coordinate moved by scatterTable[v >> 9], up on an odd draw
// and down on an even one, kept within 0 ... M - 1.
int sprayed(int centre, int M, const std::uint8_t* scatterTable) {
  const int v = rand();
  const int step = scatterTable[v >> 9];
  const int moved = (v & 1) != 0 ? centre + step : centre - step;
  return moved < 0 ? 0 : moved >= M ? M - 1 : moved;
}

// v itself when it lies in 0 ... n - 1, else mirrored back about n - 1, or
// n - 1 when even the mirror lies outside.
int mirroredBack(int v, int n) {
  if (v <= n - 1) return v;
  const int back = 2 * (n - 1) - v;
  return back < 0 ? n - 1 : back;
}

template <int P>
void samplePixels(const Position* positions, int W, int H, const std::uint8_t* image, std::uint8_t* out) {
  const std::size_t rowBytes = static_cast<std::size_t>(W) * P;
  for (int x = 0; x < W; ++x) {
    const std::size_t column = mirroredBack(positions[x].x, W), row = mirroredBack(positions[x].y, H);
    const std::uint8_t* pixel = image + row * rowBytes + column * P;
    for (int c = 0; c < P; ++c) out[x * P + c] = pixel[c];
  }
}

}  // namespace

void scatterPositions(int s, int W, int M, const std::uint8_t* scatterTable, Position* row) {
  for (int x = 0; x < W; ++x) {
    row[x].x = static_cast<std::uint16_t>(sprayed(x, M, scatterTable));
    row[x].y = static_cast<std::uint16_t>(sprayed(s, M, scatterTable));
  }
}

void samplePositions(const Position* positions, int W, int H, int P, const std::uint8_t* image, std::uint8_t* out) {
  if (P == 3) {
    samplePixels<3>(positions, W, H, image, out);
  } else {
    samplePixels<1>(positions, W, H, image, out);
  }
}

}  // namespace tessary
