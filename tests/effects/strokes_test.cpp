// The diagonal rank filter through its row window, against the plain
// whole-image reference and hand-worked bands; the pair average.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/strokes/band_filter.h"
#include "effects/strokes/diagonal_rank.h"
#include "tests/effects/band_reference.h"

namespace tessary::testkit {
namespace {

Image expectedRank(const Image& image, int L, int n, int direction, int r) {
  return perChannel(image, [&](const Plane& p) { return bandRankOf(p, L, n, direction, r); });
}

// Feeds the image through a band filter stage over rows 7 ... 7 + height - 1,
// one row per call, then drains it; every output row must come exactly once.
Image runBand(const Image& image, int L, int n, int direction, int r) {
  constexpr int top = 7;
  const Rect16 rect{top, 0, static_cast<std::int16_t>(top + image.height), static_cast<std::int16_t>(image.width)};
  BandFilter filter;
  filter.configure(L, n, direction, r, image.width, image.planes);
  Image out(image.width, image.height, image.planes, 0xEE);
  if (!filter.allocate()) {
    ADD_FAILURE() << "allocation";
    return out;
  }
  filter.start(rect);
  RowStage input;
  input.startStage(rect.top, rect.bottom);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * image.planes), filtered(row.size());
  std::vector<int> written;
  for (int call = 0; call < image.height + L && !filter.stage().finished(); ++call) {
    const bool more = input.loadedRow < rect.bottom;
    if (more) std::copy_n(image.row(input.loadedRow - top), row.size(), row.data());
    input.pass(more);
    if (filter.feed(input, row.data(), filtered.data())) {
      const int y = filter.stage().readyRow - 1 - top;
      written.push_back(y);
      if (y >= 0 && y < image.height) std::copy_n(filtered.data(), row.size(), out.row(y));
    }
  }
  filter.release();
  std::vector<int> all(image.height);
  for (int y = 0; y < image.height; ++y) all[y] = y;
  EXPECT_EQ(written, all);
  return out;
}

struct Band {
  int L, n, direction, r;
};

// The settings the stroke effects use, the extremes of length and rank, and
// even lengths in both directions.
const Band bands[] = {
    {9, 3, bandRising, 20},  {15, 2, bandRising, 16}, {15, 2, bandFalling, 16}, {9, 1, bandFalling, 4},
    {8, 1, bandFalling, 4},  {8, 1, bandRising, 4},   {10, 2, bandFalling, 10}, {3, 2, bandRising, 3},
    {50, 2, bandFalling, 50}, {50, 1, bandRising, 25}, {23, 3, bandFalling, 35}, {1, 1, bandRising, 1},
    {2, 3, bandFalling, 6},  {7, 2, bandRising, 1},   {7, 2, bandFalling, 14},
};

// Rows of 41 and 123 bytes: wide blocks, narrow blocks and single bytes.
TEST(DiagonalRank, MatchesThePlainReference) {
  for (bool sse2 : {false, true}) {
    test::limitRankToSse2(sse2);
    for (int planes : {1, 3}) {
      const Image source = testImage(41, 33, planes, 11);
      for (const Band& b : bands) {
        EXPECT_EQ(runBand(source, b.L, b.n, b.direction, b.r).pixels,
                  expectedRank(source, b.L, b.n, b.direction, b.r).pixels)
            << "planes " << planes << ", L " << b.L << ", n " << b.n << ", direction " << b.direction << ", rank "
            << b.r << (sse2 ? ", SSE2" : "");
      }
    }
  }
  test::limitRankToSse2(false);
}

TEST(DiagonalRank, MarginsAsWideAsTheRowMirrorRepeatedly) {
  // 26 pixels with L = 50 and n = 2: margins of 26 pixels, reflected twice.
  for (int planes : {1, 3}) {
    const Image source = testImage(26, 26, planes, 3);
    for (const Band& b : {Band{50, 2, bandRising, 50}, Band{50, 2, bandFalling, 1}, Band{49, 3, bandRising, 70},
                          Band{50, 1, bandFalling, 25}}) {
      EXPECT_EQ(runBand(source, b.L, b.n, b.direction, b.r).pixels,
                expectedRank(source, b.L, b.n, b.direction, b.r).pixels)
          << "planes " << planes << ", L " << b.L << ", n " << b.n << ", direction " << b.direction;
    }
  }
}

TEST(DiagonalRank, UniformImageIsUnchanged) {
  for (int planes : {1, 3}) {
    const Image flat = planes == 1 ? flatImage(30, 28, 1, 77) : colourImage(30, 28, 0x336699);
    for (int L : {1, 2, 5, 8, 15, 50}) {
      for (int n : {1, 2, 3}) {
        for (int direction : {bandRising, bandFalling}) {
          for (int r : {1, (L * n + 1) / 2, L * n}) {
            EXPECT_EQ(runBand(flat, L, n, direction, r).pixels, flat.pixels)
                << "L " << L << ", n " << n << ", direction " << direction << ", rank " << r;
          }
        }
      }
    }
  }
}

// The pixels (x, y) whose band holds the one black pixel of a white image,
// written out by hand from the band rows for L = 4 (k = -1 ... 2) and n = 1:
// rising rows start at x - k, falling rows at x + k - 1.
TEST(DiagonalRank, EvenLengthFallingBandSitsOneColumnLeftOfTheMirror) {
  Image source = flatImage(30, 30, 1, 255);
  source.at(15, 15) = 0;
  const std::vector<std::pair<int, int>> rising = {{14, 16}, {15, 15}, {16, 14}, {17, 13}};
  const std::vector<std::pair<int, int>> falling = {{17, 16}, {16, 15}, {15, 14}, {14, 13}};
  for (auto [direction, expected] : {std::pair{bandRising, rising}, std::pair{bandFalling, falling}}) {
    const Image out = runBand(source, 4, 1, direction, 1);
    std::vector<std::pair<int, int>> black;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        if (out.at(x, y) == 0) black.push_back({x, y});
      }
    }
    std::sort(black.begin(), black.end());
    std::vector<std::pair<int, int>> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(black, sorted) << "direction " << direction;
  }
  // So with n = 1 the falling band of an even length leaves out its own centre.
  EXPECT_EQ(runBand(source, 4, 1, bandFalling, 1).at(15, 15), 255);
}

TEST(DiagonalRank, MaximumAndMinimumAlongTheBand) {
  const Image source = testImage(30, 30, 1, 8);
  for (int direction : {bandRising, bandFalling}) {
    const Image low = runBand(source, 7, 1, direction, 1), high = runBand(source, 7, 1, direction, 7);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        const std::vector<int> band = bandOf(planeOf(source, 0), 7, 1, direction, x, y);
        EXPECT_EQ(low.at(x, y), *std::min_element(band.begin(), band.end()));
        EXPECT_EQ(high.at(x, y), *std::max_element(band.begin(), band.end()));
      }
    }
  }
}

TEST(DiagonalRank, SingleBlackPixelVanishesAboveRank1) {
  Image source = flatImage(30, 30, 3, 255);
  for (int c = 0; c < 3; ++c) source.at(12, 14, c) = 0;
  for (int direction : {bandRising, bandFalling}) {
    for (const Band& b : {Band{9, 1, direction, 2}, Band{9, 3, direction, 14}, Band{15, 2, direction, 30}}) {
      EXPECT_EQ(runBand(source, b.L, b.n, b.direction, b.r).pixels, flatImage(30, 30, 3, 255).pixels);
    }
  }
}

TEST(DiagonalRank, RisingLineSurvivesUpToRankLOnlyInTheRisingBand) {
  // A black line from lower left to upper right: x + y = 30.
  Image source = flatImage(32, 32, 1, 255);
  for (int y = 0; y < 32; ++y) {
    if (30 - y < 32) source.at(30 - y, y) = 0;
  }
  // Bands two pixels wide: the rising one holds L black values of 2L, the
  // falling one only its centre pixel.
  const int L = 9;
  for (int r : {1, 2, 5, L, L + 1, 2 * L}) {
    EXPECT_EQ(runBand(source, L, 2, bandRising, r).at(15, 15), r <= L ? 0 : 255) << "rank " << r;
    EXPECT_EQ(runBand(source, L, 2, bandFalling, r).at(15, 15), r == 1 ? 0 : 255) << "rank " << r;
  }
  // One pixel wide, the rising band is all black: black up to the maximum.
  EXPECT_EQ(runBand(source, L, 1, bandRising, L).at(15, 15), 0);
  EXPECT_EQ(runBand(source, L, 1, bandFalling, 2).at(15, 15), 255);
}

TEST(DiagonalRank, RgbChannelsAreFilteredEachOnTheirOwn) {
  const Image rgb = testImage(29, 27, 3, 21);
  for (const Band& b : {Band{9, 3, bandRising, 20}, Band{8, 2, bandFalling, 5}}) {
    const Image out = runBand(rgb, b.L, b.n, b.direction, b.r);
    for (int c = 0; c < 3; ++c) {
      Image plane(29, 27, 1);
      for (int y = 0; y < 27; ++y) {
        for (int x = 0; x < 29; ++x) plane.at(x, y) = rgb.at(x, y, c);
      }
      const Image grey = runBand(plane, b.L, b.n, b.direction, b.r);
      for (int y = 0; y < 27; ++y) {
        for (int x = 0; x < 29; ++x) ASSERT_EQ(out.at(x, y, c), grey.at(x, y)) << x << "," << y << "," << c;
      }
    }
  }
}

TEST(PairAverage, HalvesRoundDownAndNothingOverflows) {
  const std::vector<std::uint8_t> a{255, 0, 254, 7, 100};
  std::vector<std::uint8_t> b{255, 255, 255, 8, 100};
  EXPECT_EQ(pairAverage(a.data(), b.data(), 5), 1);
  EXPECT_EQ(b, (std::vector<std::uint8_t>{255, 127, 254, 7, 100}));
}

}  // namespace
}  // namespace tessary::testkit
