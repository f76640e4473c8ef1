// Tone tables: the rounding and clamping of each builder, and applying them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "imageops/tables.h"

namespace tessary {
namespace {

std::array<std::uint8_t, 256> gainTable(float x) {
  std::array<std::uint8_t, 256> t{};
  makeGainTable(x, t.data());
  return t;
}

std::array<std::uint8_t, 256> shadowTable(float x) {
  std::array<std::uint8_t, 256> t{};
  makeShadowGainTable(x, t.data());
  return t;
}

// Gains that are exact binary fractions p / q, so that i x gain + 0.5 is
// worked exactly in integers: trunc(i p / q + 1/2) = (2 i p + q) / (2 q).
// The gain table clamps above 254; the shadow table takes 255 less the gain
// applied to 255 - i, and 0 from 256 on.
TEST(GainTables, MatchExactFractionsEntryByEntry) {
  const struct {
    int p, q;
  } gains[] = {{1, 1}, {1, 2}, {3, 4}, {3, 2}, {5, 2}, {3, 8}, {25, 8}, {8, 1}};
  for (const auto& g : gains) {
    const float gain = static_cast<float>(g.p) / static_cast<float>(g.q);
    const auto gainT = gainTable(gain), shadowT = shadowTable(gain);
    for (int i = 0; i < 256; ++i) {
      const int scaled = (2 * i * g.p + g.q) / (2 * g.q);
      const int shadow = (2 * (255 - i) * g.p + g.q) / (2 * g.q);
      ASSERT_EQ(gainT[i], scaled > 254 ? 255 : scaled) << g.p << "/" << g.q << " entry " << i;
      ASSERT_EQ(shadowT[i], shadow < 256 ? 255 - shadow : 0) << g.p << "/" << g.q << " entry " << i;
    }
  }
}

TEST(GainTable, RoundsHalfUpAndClampsAbove254) {
  const auto half = gainTable(0.5f);
  EXPECT_EQ(half[0], 0);
  EXPECT_EQ(half[1], 1);  // 0.5 + 0.5
  EXPECT_EQ(half[254], 127);
  EXPECT_EQ(half[255], 128);  // 127.5 + 0.5
  const auto eight = gainTable(8.0f);
  EXPECT_EQ(eight[31], 248);
  EXPECT_EQ(eight[32], 255);  // 256 is above 254
  EXPECT_EQ(eight[255], 255);
}

TEST(GainTable, TheProductIsFormedInDouble) {
  // 0.01f is slightly below 0.01: 50 x 0.01f + 0.5 stays below 1 in double,
  // while a float product would round to exactly 1.
  EXPECT_EQ(gainTable(0.01f)[50], 0);
  EXPECT_EQ(gainTable(0.01f)[51], 1);
}

TEST(ShadowGainTable, TwoDarkensEverythingBelowTheTopHalf) {
  const auto t = shadowTable(2.0f);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[127], 0);  // 2 x 128 + 0.5 = 256.5, not below 256
  EXPECT_EQ(t[128], 1);  // 255 - 254
  EXPECT_EQ(t[200], 145);  // 255 - 110
  EXPECT_EQ(t[255], 255);
}

TEST(InverseAndThresholdTables, MapAsDefined) {
  std::array<std::uint8_t, 256> inverse{}, zero{}, hundred{}, all{};
  makeInverseTable(inverse.data());
  makeThresholdTable(0, zero.data());
  makeThresholdTable(100, hundred.data());
  makeThresholdTable(256, all.data());
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(inverse[i], 255 - i);
    EXPECT_EQ(zero[i], 255);
    EXPECT_EQ(hundred[i], i < 100 ? 0 : 255);
    EXPECT_EQ(all[i], 0);
  }
}

TEST(OffsetTable, TruncatesTowardZero) {
  std::array<std::int16_t, 256> t{};
  makeOffsetTable(0.5f, t.data());
  EXPECT_EQ(t[0], -64);
  EXPECT_EQ(t[127], 0);  // -0.5 truncates to 0
  EXPECT_EQ(t[126], -1);
  EXPECT_EQ(t[128], 0);
  EXPECT_EQ(t[255], 63);  // 63.5
}

TEST(ScaledTable, HasTenBitIndexesAndRounds) {
  std::array<std::uint16_t, 1024> t{};
  makeScaledTable(0.25f, t.data());
  EXPECT_EQ(t[1], 0);  // 0.75 truncates
  EXPECT_EQ(t[2], 1);  // 0.5 + 0.5
  EXPECT_EQ(t[1023], 256);  // 255.75 + 0.5
  makeScaledTable(3.0f, t.data());
  EXPECT_EQ(t[1023], 3069);
}

TEST(ApplyTable, LooksUpEveryByte) {
  std::array<std::uint8_t, 256> inverse{};
  makeInverseTable(inverse.data());
  std::uint8_t row[] = {0, 1, 128, 255, 7};
  applyTable(row, 4, inverse.data());
  EXPECT_EQ(std::vector<int>(row, row + 5), (std::vector<int>{255, 254, 127, 0, 7}));  // the fifth byte is outside W
}

TEST(AddTableOffset, ClampsTheSumToAByte) {
  std::array<std::int16_t, 256> offsets{};
  offsets[1] = 10;
  offsets[2] = -10;
  offsets[3] = 300;
  offsets[4] = -300;
  std::uint8_t b[] = {250, 245, 5, 10, 0, 255, 100};
  const std::uint8_t d[] = {1, 1, 2, 2, 3, 4, 0};
  addTableOffset(b, d, 7, offsets.data());
  EXPECT_EQ(std::vector<int>(b, b + 7), (std::vector<int>{255, 255, 0, 0, 255, 0, 100}));
}

}  // namespace
}  // namespace tessary
