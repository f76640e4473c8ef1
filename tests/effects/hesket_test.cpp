// Hesket through the host protocol, against a plain whole-image reference: per
// pass and channel, the average of the rising and falling band ranks
// (floor(L/2) of L), a 2 x 2 mean of rows y, y + 1 and columns x - 1, x, and
// c + T[4c] - T[up + down + left + right] clamped, T[i] = trunc(i S / 2 + 0.5).
#include <gtest/gtest.h>

#include "effects/hesket/hesket.h"
#include "tests/effects/band_reference.h"

namespace tessary::testkit {
namespace {

// One pass on one plane. The plane is ranked at floor(L/2) over the rising and falling bands, the
// two ranks are averaged, a 2 x 2 mean is taken, and the result is sharpened. For example, at S =
// 6 with c = 100 and neighbours summing to 396: 100 + T(400) - T(396) = 100 + 1200 - 1188 = 112.
Plane hatched(const Plane& p, int L, int sharpness) {
  const Plane rising = bandRankOf(p, L, 1, bandRising, L / 2);
  const Plane falling = bandRankOf(p, L, 1, bandFalling, L / 2);
  Plane merged(p.width, p.height);
  for (std::size_t i = 0; i < merged.values.size(); ++i) merged.values[i] = (rising.values[i] + falling.values[i]) >> 1;
  const Plane box = meanOf(merged, 2);
  // (i S + 1) / 2 in integers equals trunc(i S / 2 + 0.5) for the non-negative i used here.
  auto table = [sharpness](int i) { return (i * sharpness + 1) / 2; };
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int c = box.at(x, y);
      // Neighbours past an edge are read mirrored, so border pixels also have four neighbours.
      const int around = box.mirrored(x - 1, y) + box.mirrored(x + 1, y) + box.mirrored(x, y - 1) + box.mirrored(x, y + 1);
      out.at(x, y) = std::clamp(c + table(4 * c) - table(around), 0, 255);
    }
  }
  return out;
}

// Strength passes are run one after another on each channel, each pass taking the previous pass's
// result.
Image expectedHesket(const Image& source, int L, int sharpness, int strength) {
  return perChannel(source, [&](Plane p) {
    for (int j = 0; j < strength; ++j) p = hatched(p, L, sharpness);
    return p;
  });
}

Image runHesket(const Image& source, int L, int sharpness, int strength) {
  return runEffect(hesketEffect, source, L, sharpness, 0x000000, 0xFFFFFF, strength);
}

struct Setting {
  int length, sharpness, strength;
};

// Includes odd and even L, the range ends 3 and 50, sharpness 0 and 20, and all three strengths.
TEST(Hesket, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(37, 31, planes, 23);
    for (const Setting& s : {Setting{9, 6, 1}, Setting{3, 0, 1}, Setting{8, 5, 2}, Setting{15, 20, 3},
                             Setting{50, 6, 3}, Setting{4, 1, 2}}) {
      EXPECT_EQ(runHesket(source, s.length, s.sharpness, s.strength).pixels,
                expectedHesket(source, s.length, s.sharpness, s.strength).pixels)
          << "planes " << planes << ", L " << s.length << ", sharpness " << s.sharpness << ", strength "
          << s.strength;
    }
  }
}

TEST(Hesket, NarrowestAreaWithTheLongestBands) {
  // Margins of 25 pixels on rows of 26: reflected about both edges.
  const Image source = testImage(26, 26, 3, 6);
  EXPECT_EQ(runHesket(source, 50, 3, 3).pixels, expectedHesket(source, 50, 3, 3).pixels);
}

// In a flat image every rank and mean equals the flat value c, so the neighbours sum to 4c and
// T(4c) - T(4c) leaves c unchanged.
TEST(Hesket, FlatImageStaysFlat) {
  for (const Setting& s : {Setting{9, 6, 1}, Setting{50, 20, 3}, Setting{4, 0, 2}}) {
    EXPECT_EQ(runHesket(flatImage(30, 28, 1, 93), s.length, s.sharpness, s.strength).pixels,
              flatImage(30, 28, 1, 93).pixels);
    EXPECT_EQ(runHesket(colourImage(30, 28, 0x4080C0), s.length, s.sharpness, s.strength).pixels,
              colourImage(30, 28, 0x4080C0).pixels);
  }
}

TEST(Hesket, Sharpness0KeepsTheSoftenedAverage) {
  // With an all-zero table the sharpening copies its centre pixel.
  const Image source = testImage(30, 28, 1, 2);
  // At L = 9 the rank is floor(9 / 2) = 4, matching what the effect uses.
  const Plane p = planeOf(source, 0);
  const Plane rising = bandRankOf(p, 9, 1, bandRising, 4), falling = bandRankOf(p, 9, 1, bandFalling, 4);
  Plane merged(p.width, p.height);
  for (std::size_t i = 0; i < merged.values.size(); ++i) merged.values[i] = (rising.values[i] + falling.values[i]) / 2;
  EXPECT_EQ(runHesket(source, 9, 0, 1).pixels, greyImage(meanOf(merged, 2)).pixels);
}

// The lag is strength x (floor(L / 2) + 2): 6 calls for L 9 at strength 1, 12 for L 8 at strength
// 2, and 81 for L 50 at strength 3.
TEST(Hesket, OutputTrailsTheInputByStrengthTimesHalfLPlus2AndEveryRowIsWrittenOnce) {
  // L = 50 at Strength 3 trails by 81 rows.
  for (const Setting& s : {Setting{9, 6, 1}, Setting{8, 6, 2}, Setting{50, 3, 3}}) {
    const int height = 40, lag = s.strength * (s.length / 2 + 2);
    const RowTiming timing = timeRows(hesketEffect, testImage(27, height, 3, 3), s.length, s.sharpness, s.strength);
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + lag);
    EXPECT_EQ(timing.rows, rows) << "L " << s.length << ", strength " << s.strength;
    EXPECT_EQ(timing.calls, calls) << "L " << s.length << ", strength " << s.strength;
  }
}

// Stored values clamp to L in 3..50, sharpness in 0..20 and strength in 1..3.
TEST(Hesket, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(30, 28, 1, 4);
  EXPECT_EQ(runHesket(source, 2, -1, 0).pixels, expectedHesket(source, 3, 0, 1).pixels);
  EXPECT_EQ(runHesket(source, 51, 21, 4).pixels, expectedHesket(source, 50, 20, 3).pixels);
}

}  // namespace
}  // namespace tessary::testkit
