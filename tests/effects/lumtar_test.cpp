// Lumtar through the host protocol, against a plain whole-image reference:
// stroke map = diagonal rank of gain x max(blur - grey, 0); the image's colour
// over the paper by the map; 3 x 3 mean; the average of the two diagonal
// stroke filters; 9c - 2(up + down + left + right), clamped.
#include <gtest/gtest.h>

#include "effects/lumtar/lumtar.h"
#include "tests/effects/band_reference.h"

namespace tessary::testkit {
namespace {

constexpr int pressureGains[16] = {0, 5, 10, 15, 20, 25, 35, 45, 65, 85, 105, 125, 145, 165, 185, 205};
constexpr std::uint32_t white = 0xFFFFFF, black = 0x000000;

// trunc(b x 5.1) with 5.1 in single precision (5.0999999...): one lower
// where b x 5.1 is whole, so 10 gives 50, 25 gives 127 and 50 gives 254.
int paperOf(int brightness) { return brightness == 0 ? 0 : (51 * brightness - 1) / 10; }

Plane sharpened(const Plane& p) {
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int around = p.mirrored(x - 1, y) + p.mirrored(x + 1, y) + p.mirrored(x, y - 1) + p.mirrored(x, y + 1);
      out.at(x, y) = std::clamp(9 * p.at(x, y) - 2 * around, 0, 255);
    }
  }
  return out;
}

// For a neutral paper (grey images, or a grey or white background).
Image expectedLumtar(const Image& source, int width, int pressure, int brightness) {
  const Plane grey = greyOf(source);
  const Plane blur = meanOf(grey, 2 * width + 1);
  Plane detail(grey.width, grey.height);
  for (std::size_t i = 0; i < detail.values.size(); ++i) {
    detail.values[i] = std::min(255, std::max(0, blur.values[i] - grey.values[i]) * pressureGains[pressure]);
  }
  const Plane map = bandRankOf(detail, 9, 3, bandRising, 20);
  const int paper = paperOf(brightness);
  Image composed(source.width, source.height, source.planes);
  for (std::size_t i = 0; i < composed.pixels.size(); ++i) {
    const int m = map.values[i / source.planes];
    composed.pixels[i] = static_cast<std::uint8_t>((paper * (255 - m) + source.pixels[i] * m) / 255);
  }
  return perChannel(composed, [](const Plane& p) {
    const Plane smooth = meanOf(p, 3);
    const Plane rising = bandRankOf(smooth, 15, 2, bandRising, 16);
    const Plane falling = bandRankOf(smooth, 15, 2, bandFalling, 16);
    Plane merged(p.width, p.height);
    for (std::size_t i = 0; i < merged.values.size(); ++i) merged.values[i] = (rising.values[i] + falling.values[i]) >> 1;
    return sharpened(merged);
  });
}

Image runLumtar(const Image& source, int width, int pressure, int brightness, std::uint32_t background = white) {
  return runEffect(lumtarEffect, source, width, pressure, black, background, brightness);
}

struct Setting {
  int width, pressure, brightness;
};

TEST(Lumtar, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(43, 34, planes, 17);
    for (const Setting& s : {Setting{4, 8, 25}, Setting{1, 15, 50}, Setting{24, 3, 10}, Setting{7, 12, 0},
                             Setting{2, 1, 40}}) {
      EXPECT_EQ(runLumtar(source, s.width, s.pressure, s.brightness).pixels,
                expectedLumtar(source, s.width, s.pressure, s.brightness).pixels)
          << "planes " << planes << ", width " << s.width << ", pressure " << s.pressure << ", brightness "
          << s.brightness;
    }
  }
}

TEST(Lumtar, GreyImagesUsePaperGWhateverTheBackground) {
  const Image source = testImage(30, 28, 1, 4);
  EXPECT_EQ(runLumtar(source, 4, 8, 25, 0x2040C0).pixels, expectedLumtar(source, 4, 8, 25).pixels);
}

TEST(Lumtar, FlatImageOrNoPressureGivesFlatPaper) {
  for (int brightness : {0, 10, 25, 50}) {
    const std::uint8_t g = static_cast<std::uint8_t>(paperOf(brightness));
    EXPECT_EQ(runLumtar(flatImage(30, 28, 1, 90), 4, 15, brightness).pixels, flatImage(30, 28, 1, g).pixels);
    EXPECT_EQ(runLumtar(testImage(30, 28, 1, 2), 4, 0, brightness).pixels, flatImage(30, 28, 1, g).pixels);
    // A white background gives a neutral paper of value g.
    EXPECT_EQ(runLumtar(testImage(30, 28, 3, 2), 6, 0, brightness).pixels, flatImage(30, 28, 3, g).pixels);
  }
  EXPECT_EQ(paperOf(10), 50);
  EXPECT_EQ(paperOf(25), 127);
  EXPECT_EQ(paperOf(50), 254);
}

TEST(Lumtar, RgbPaperKeepsTheBackgroundHueAtValueG) {
  // Red (H 0, S 255) at value 127 is (127, 0, 0); blue (H 172, S 255) falls
  // in sector 4 with f = 12: (12 x 127 / 255, 0, 127) = (5, 0, 127).
  EXPECT_EQ(runLumtar(flatImage(30, 28, 3, 200), 4, 8, 25, 0xFF0000).pixels, colourImage(30, 28, 0x7F0000).pixels);
  EXPECT_EQ(runLumtar(flatImage(30, 28, 3, 200), 4, 8, 25, 0x0000FF).pixels, colourImage(30, 28, 0x05007F).pixels);
}

TEST(Lumtar, OutputTrailsTheInputByWPlus13CallsAndEveryRowIsWrittenOnce) {
  for (int width : {1, 4, 24}) {
    const int height = 40;
    const RowTiming timing = timeRows(lumtarEffect, testImage(27, height, 3, 3), width, 8, 25);
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + width + 13);
    EXPECT_EQ(timing.rows, rows) << "width " << width;
    EXPECT_EQ(timing.calls, calls) << "width " << width;
  }
}

TEST(Lumtar, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(30, 28, 1, 4);
  EXPECT_EQ(runLumtar(source, 0, 16, 51).pixels, expectedLumtar(source, 1, 15, 50).pixels);
  EXPECT_EQ(runLumtar(source, 25, -1, -3).pixels, expectedLumtar(source, 24, 0, 0).pixels);
}

}  // namespace
}  // namespace tessary::testkit
