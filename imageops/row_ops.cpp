/*
 * Byte-wise row arithmetic that clamps at 0 and 255, plus fills, plus copying one channel between
 * an RGB row and a grey row at a stride of three bytes.
 */
#include "imageops/row_ops.h"

#include <cstring>

#include "core/random.h"

namespace tessary {
namespace {

// Only 1 and 2 keep their own offset; every other c, whether negative or large, selects red at
// offset 0.
int channelOffset(int c) { return c == 2 || c == 1 ? c : 0; }

}  // namespace

void subtractClamped(const std::uint8_t* d, std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i) b[i] = static_cast<std::uint8_t>(d[i] > b[i] ? d[i] - b[i] : 0);
}

void addSaturated(const std::uint8_t* d, std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i) {
    // The sum is formed in int, where 255 + 255 = 510 does not wrap, before it is clamped.
    const int v = b[i] + d[i];
    b[i] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
  }
}

void fillBytes(std::uint8_t* b, int W, std::uint8_t v) { std::memset(b, v, static_cast<std::size_t>(W)); }

void fillRandom(std::uint8_t* b, int W) {
  for (int i = 0; i < W; ++i) b[i] = static_cast<std::uint8_t>(tessary::rand() / 128);
}

void takeChannel(const std::uint8_t* rgb, std::uint8_t* grey, int c, int W) {
  const std::uint8_t* from = rgb + channelOffset(c);
  for (int i = 0; i < W; ++i) grey[i] = from[3 * i];
}

void putChannel(const std::uint8_t* grey, std::uint8_t* rgb, int c, int W) {
  std::uint8_t* to = rgb + channelOffset(c);
  for (int i = 0; i < W; ++i) to[3 * i] = grey[i];
}

}  // namespace tessary
