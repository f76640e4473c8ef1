// Clamped arithmetic, fills and channel moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/random.h"
#include "imageops/row_ops.h"

namespace tessary {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte of b becomes d less b, or 0 where b is larger: 10 - 3 = 7, while 10 - 20 clamps to 0.
TEST(SubtractClamped, KeepsOnlyPositiveDifferences) {
  const Bytes d{10, 10, 10, 255, 0};
  Bytes b{3, 10, 20, 0, 0};
  subtractClamped(d.data(), b.data(), 5);
  EXPECT_EQ(b, (Bytes{7, 0, 0, 255, 0}));
}

// Each byte of b becomes d plus b, capped at 255: 200 + 100 = 300 gives 255.
TEST(AddSaturated, StopsAt255) {
  const Bytes d{10, 200, 0, 255};
  Bytes b{3, 100, 0, 255};
  addSaturated(d.data(), b.data(), 4);
  EXPECT_EQ(b, (Bytes{13, 255, 0, 255}));
}

// The fifth byte keeps its 1, so the fill stops after W = 4 bytes.
TEST(FillBytes, FillsExactlyW) {
  Bytes b(5, 1);
  fillBytes(b.data(), 4, 200);
  EXPECT_EQ(b, (Bytes{200, 200, 200, 200, 1}));
}

// The generator is reset at both ends, so this test starts from state 1 and leaves it there for
// later tests.
TEST(FillRandom, DrawsOneValuePerByteFromTheRuntimeGenerator) {
  test::resetRandom();
  Bytes b(6);
  fillRandom(b.data(), 6);
  // The generator worked by hand: state = state x 214013 + 2531011 from 1,
  // value = bits 16 ... 30, byte = value / 128.
  std::uint32_t state = 1;
  for (int i = 0; i < 6; ++i) {
    state = state * 214013u + 2531011u;
    EXPECT_EQ(b[i], ((state >> 16) & 0x7FFF) / 128) << i;
  }
  EXPECT_EQ(b[0], 0);  // the first value, 41, is below 128
  test::resetRandom();
}

TEST(Channels, TwoIsBlueOneIsGreenAnythingElseIsRed) {
  const Bytes rgb{1, 2, 3, 4, 5, 6};
  const std::vector<std::pair<int, Bytes>> cases{{2, {3, 6}}, {1, {2, 5}}, {0, {1, 4}}, {3, {1, 4}}, {-1, {1, 4}}};
  for (const auto& [c, expected] : cases) {
    Bytes grey(2);
    takeChannel(rgb.data(), grey.data(), c, 2);
    EXPECT_EQ(grey, expected) << c;
    Bytes back(6, 0);
    putChannel(grey.data(), back.data(), c, 2);
    Bytes only(6, 0);
    // Channels 1 and 2 sit at their own byte offset, and any other value falls back to offset 0
    // (red). putChannel writes only that byte of each pixel, so `back` equals rgb with the other
    // two channels left at zero.
    const int offset = c == 1 || c == 2 ? c : 0;
    only[offset] = rgb[offset];
    only[3 + offset] = rgb[3 + offset];
    EXPECT_EQ(back, only) << c;
  }
}

}  // namespace
}  // namespace tessary
