// Colour fills, grey reduction, HSV and the mask blends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imageops/blend.h"
#include "imageops/colour.h"

namespace tessary {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The colour has 16 bits a channel and only each high byte is written, so 0x12AB gives 0x12; two
// pixels fill six bytes and the seventh stays 9.
TEST(FillColour, UsesTheHighBytes) {
  const std::uint16_t colour[3] = {0x12AB, 0xFF00, 0x00FF};
  Bytes row(7, 9);
  fillColour(row.data(), 2, colour);
  EXPECT_EQ(row, (Bytes{0x12, 0xFF, 0x00, 0x12, 0xFF, 0x00, 9}));
}

// Five RGB triples are packed in place into the first five bytes as the rounded mean, (sum + 2) /
// 3.
TEST(GreyFromRgb, RoundsTheMeanAndPacksTheRow) {
  Bytes row{0, 0, 1, 0, 0, 0, 1, 1, 0, 255, 255, 255, 10, 20, 31};
  greyFromRgb(row.data(), 5);
  // (1 + 2) / 3, (0 + 2) / 3, (2 + 2) / 3, (765 + 2) / 3, (61 + 2) / 3
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 5), (Bytes{1, 0, 1, 255, 21}));
}

// Three one-byte pixels are already grey and stay as they are; one three-byte pixel (0, 0, 1)
// packs its mean, (1 + 2) / 3 = 1, into byte 0.
TEST(ReduceToGrey, LeavesGreyRowsAlone) {
  Bytes grey{0, 0, 1};
  reduceToGrey(grey.data(), 3, 1);
  EXPECT_EQ(grey, (Bytes{0, 0, 1}));
  reduceToGrey(grey.data(), 1, 3);
  EXPECT_EQ(grey[0], 1);
}

// Each triple packs into one byte, its largest value.
TEST(MaxOfChannels, PacksTheBrightestChannel) {
  Bytes row{1, 9, 3, 200, 100, 50, 7, 7, 70};
  maxOfChannels(row.data(), 3);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 3), (Bytes{9, 200, 70}));
}

struct HsvCase {
  Bytes rgb, hsv;
};

TEST(RgbToHsv, WorkedCases) {
  // Hue goes in steps of 43 for each sixth of the circle, saturation is 255 x (max - min) / max,
  // and value is the largest channel.
  const std::vector<HsvCase> cases{
      {{255, 0, 0}, {0, 255, 255}},
      {{0, 0, 255}, {172, 255, 255}},    // 43 x 4
      {{255, 0, 255}, {212, 255, 255}},  // -43 + 255
      {{255, 0, 1}, {0, 255, 255}},      // -43 / 255 truncates to 0
      {{0, 255, 0}, {86, 255, 255}},
      {{255, 255, 0}, {43, 255, 255}},   // a tie keeps red as the maximum
      {{100, 100, 100}, {0, 0, 100}},
      {{200, 100, 50}, {14, 191, 200}},  // 43 x 50 / 150; 255 x 150 / 200
  };
  for (const HsvCase& c : cases) {
    Bytes pixel = c.rgb;
    rgbToHsv(pixel.data(), 1);
    EXPECT_EQ(pixel, c.hsv) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
  }
}

// With saturation 0 every channel takes the value, whatever the hue.
TEST(HsvToRgb, WorkedCases) {
  const std::vector<HsvCase> cases{
      {{255, 0, 0}, {0, 255, 255}},
      {{255, 0, 0}, {255, 255, 255}},  // H 255 behaves as 0
      {{77, 77, 77}, {30, 0, 77}},
      {{0, 252, 255}, {128, 255, 255}},  // sector 3, f = 3: q = 252, p = 0
      {{126, 255, 0}, {64, 255, 255}},   // sector 1, f = 129: q = 255 - 129
  };
  for (const HsvCase& c : cases) {
    Bytes pixel = c.hsv;
    hsvToRgb(pixel.data(), 1);
    EXPECT_EQ(pixel, c.rgb) << int(c.hsv[0]) << "," << int(c.hsv[1]) << "," << int(c.hsv[2]);
  }
}

// Each channel becomes (b x (255 - m) + d x m) / 255, truncated, with one mask byte per pixel
// covering all three channels.
TEST(BlendRgbByMask, MovesTowardsDInProportionToTheMask) {
  const Bytes d{255, 100, 0, 255, 255, 255, 9, 9, 9};
  const Bytes m{128, 255, 0};
  Bytes b{0, 200, 30, 1, 2, 3, 50, 60, 70};
  blendRgbByMask(d.data(), m.data(), b.data(), 3);
  // (0 x 127 + 255 x 128) / 255 = 128; (200 x 127 + 100 x 128) / 255 = 149;
  // (30 x 127) / 255 = 14; m 255 gives d; m 0 leaves b.
  EXPECT_EQ(b, (Bytes{128, 149, 14, 255, 255, 255, 50, 60, 70}));
}

// m 51 moves b a fifth of the way to d, and m 0 leaves it.
TEST(BlendGreyByMask, OnOnePlane) {
  const Bytes d{100, 100, 100};
  const Bytes m{51, 0, 255};
  Bytes b{200, 200, 200};
  blendGreyByMask(d.data(), m.data(), b.data(), 3);
  EXPECT_EQ(b, (Bytes{180, 200, 100}));  // (200 x 204 + 100 x 51) / 255
}

TEST(BlendByMaskInto, WritesOutFromSForOneOrThreePlanesOnly) {
  const Bytes d{100, 100, 100, 100, 100, 100};
  const Bytes m{51, 0};
  const Bytes s{200, 200, 200, 7, 8, 9};
  Bytes out(6, 1);
  // With three planes each pixel's mask byte blends all three of its bytes; mask 0 copies s
  // unchanged into out.
  blendByMaskInto(d.data(), m.data(), s.data(), out.data(), 2, 3);
  EXPECT_EQ(out, (Bytes{180, 180, 180, 7, 8, 9}));
  out.assign(6, 1);
  // With one plane only two bytes are written: 180 from the blend and 200 copied from s; the last
  // two plane counts shown leave the rest of out at 1.
  blendByMaskInto(d.data(), m.data(), s.data(), out.data(), 2, 1);
  EXPECT_EQ(out, (Bytes{180, 200, 1, 1, 1, 1}));
  out.assign(6, 1);
  // Two planes write nothing at all.
  blendByMaskInto(d.data(), m.data(), s.data(), out.data(), 2, 2);
  EXPECT_EQ(out, Bytes(6, 1));
}

TEST(BlendTwoTone, LaysTheForegroundOverTheBackground) {
  // Only the high bytes count here as well: 0xFF00 gives 255 and 0xC8FF gives 200. Mask 0 gives
  // the background and 255 the foreground.
  const std::uint16_t foreground[3] = {0x0000, 0x6400, 0xFFFF}, background[3] = {0xFF00, 0xC8FF, 0x1E00};
  const Bytes mask{0, 255, 51};
  Bytes scratch(9), out(9);
  blendTwoTone(mask.data(), foreground, background, scratch.data(), out.data(), 3);
  // Background (255, 200, 30), foreground (0, 100, 255); m 51 gives
  // (255 x 204) / 255 = 204, (200 x 204 + 100 x 51) / 255 = 180, (30 x 204 + 255 x 51) / 255 = 75.
  EXPECT_EQ(out, (Bytes{255, 200, 30, 0, 100, 255, 204, 180, 75}));
}

}  // namespace
}  // namespace tessary
