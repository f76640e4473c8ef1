// Yorrin through the host protocol, against a plain whole-image reference:
// mask = 25 x 25 mean of (the 25 x 25 mean of the grey image, raised by the
// glow gain and cleared below the clear level), plus a speckle offset drawn
// per pixel; the image moves toward the background colour (or white) by it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"
#include "effects/yorrin/yorrin.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

// The effect is expected to read this as the background colour; pushedToward splits it into one
// byte per channel.
constexpr std::uint32_t background = 0xE8D0A0;

// The runtime library's generator, from its first draw.
class RuntimeRandom {
 public:
  int next() {
    // The state starts at 1, so the first draw equals the first draw of the shared generator at
    // its starting seed; each draw keeps bits 16 to 30 of the state, so it lies in 0 to 32767.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_ = 1;
};

struct Setting {
  int graininess, glow, clear;
};

// Both tables are indexed directly by the slider value, so glow and clear must be 0 to 20; the
// effect clamps out-of-range stored values into that range before use.
constexpr float glowGain[21] = {0, 0.75f, 1, 1.05f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f, 1.35f, 1.4f,
                                1.45f, 1.5f, 1.6f, 1.7f, 1.8f, 2, 2.5f, 3, 3.5f, 4};
constexpr float clearGain[21] = {0, 0.25f, 0.5f, 0.75f, 0.9f, 1, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f,
                                 1.6f, 1.7f, 1.8f, 1.9f, 2, 2.25f, 2.5f, 3, 3.5f, 4};

// The blurred brightness before speckle.
Plane smoothMaskOf(const Image& source, const Setting& s) {
  const double glow = glowGain[s.glow], clear = clearGain[s.clear];
  const Plane shaped = meanOf(greyOf(source), 25).map([&](int v) {
    // Glow gain 1 (index 10) leaves v as it is. Clear gain 2 (index 15) gives 510 for v = 0, which
    // falls to 0 below, and 0 for v = 255, which gives 255; so the clear gain decides how dark a
    // blurred grey must be to be cleared.
    const int raised = std::min(255, static_cast<int>(v * glow + 0.5));
    const int cleared = static_cast<int>((255 - raised) * clear + 0.5);
    return cleared < 256 ? 255 - cleared : 0;
  });
  return meanOf(shaped, 25);
}

// The speckled mask: one draw per pixel, row by row, left to right.
Plane maskOf(const Image& source, const Setting& s) {
  // The product is rounded to float before widening. For graininess 7 it becomes
  // 0.34999999403953552, not 0.35, and truncating makes some offsets one step smaller.
  const double factor = static_cast<float>(double(0.05f) * s.graininess);
  Plane mask = smoothMaskOf(source, s);
  RuntimeRandom random;
  // A draw divided by 128 is a byte from 0 to 255. Subtracting 128 centres it on -128 to 127, and
  // the scaled offset truncates toward zero. One draw is taken per pixel even when graininess is
  // 0.
  for (int& m : mask.values) m = std::clamp(m + static_cast<int>((random.next() / 128 - 128) * factor), 0, 255);
  return mask;
}

// Where m is not 0 each channel moves toward the background (or white).
Image pushedToward(const Image& source, const Plane& mask, std::uint32_t colour) {
  Image out = source;
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const int m = mask.at(x, y);
      for (int c = 0; c < source.planes; ++c) {
        // With three planes, c = 0 takes the top byte of colour and c = 2 the low byte. A single
        // plane always moves toward 255, whatever colour is.
        const int d = source.planes == 1 ? 255 : (colour >> (16 - 8 * c)) & 0xFF;
        // The integer division truncates. m = 255 gives exactly d; m = 0 leaves the source byte
        // untouched.
        if (m != 0) out.at(x, y, c) = static_cast<std::uint8_t>((source.at(x, y, c) * (255 - m) + d * m) / 255);
      }
    }
  }
  return out;
}

Image expectedYorrin(const Image& source, const Setting& s) {
  return pushedToward(source, maskOf(source, s), background);
}

std::unique_ptr<TestHost> yorrinHost(const Image& source, const Setting& s) {
  auto host = std::make_unique<TestHost>(entryOf(yorrinEffect), source);
  EffectParameters& parameters = host->createParameters();
  parameters.slider1 = static_cast<std::int16_t>(s.graininess);
  parameters.slider2 = static_cast<std::int16_t>(s.glow);
  parameters.slider3 = static_cast<std::int16_t>(s.clear);
  // The first colour differs from background, so a run that blended toward it would fail the
  // reference comparison.
  host->setColours(0x102030, background);
  return host;
}

Image runYorrin(const Image& source, const Setting& s) {
  auto host = yorrinHost(source, s);
  // runRepeat returns 0 for a completed run and 1 when the effect refuses the image or is aborted.
  EXPECT_EQ(host->runRepeat(), 0);
  return host->image;
}

TEST(Yorrin, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(41, 30, planes, 11);
    // The settings reach both table ends (indices 0 and 20) and graininess 0 and 10.
    for (const Setting& s : {Setting{6, 10, 15}, Setting{0, 20, 20}, Setting{10, 1, 4}, Setting{7, 13, 8},
                             Setting{3, 0, 5}, Setting{1, 17, 0}}) {
      EXPECT_EQ(runYorrin(source, s).pixels, expectedYorrin(source, s).pixels)
          << "planes " << planes << ", N " << s.graininess << ", G " << s.glow << ", Q " << s.clear;
    }
  }
}

TEST(Yorrin, BrightPartsGlowAndDarkPartsStayClear) {
  // Left half black, right half white: the mask is 0 far on the left and
  // 255 far on the right.
  Image source(60, 20, 1);
  for (int y = 0; y < 20; ++y) {
    for (int x = 30; x < 60; ++x) source.at(x, y) = 255;
  }
  // Two 25-wide means reach 24 columns from a pixel, and columns 0 and 59 lie at least 29 columns
  // from the edge at 30. So black gives cleared = 510, hence 0, and white gives 255.
  const Plane mask = smoothMaskOf(source, Setting{0, 10, 15});
  EXPECT_EQ(mask.at(0, 10), 0);
  EXPECT_EQ(mask.at(59, 10), 255);
  const Image out = runYorrin(source, Setting{0, 10, 15});
  EXPECT_EQ(out.at(0, 10), 0);
  EXPECT_EQ(out.at(59, 10), 255);
  EXPECT_EQ(out.pixels, pushedToward(source, mask, background).pixels);
}

TEST(Yorrin, ClearAmountZeroPushesEverythingToTheBackgroundOrWhite) {
  const Setting s{0, 10, 0};
  // Clear gain 0 makes cleared 0 for every value, so the mask is 255 everywhere and each pixel
  // becomes exactly d.
  EXPECT_EQ(runYorrin(testImage(30, 20, 3, 2), s).pixels, colourImage(30, 20, background).pixels);
  EXPECT_EQ(runYorrin(testImage(30, 20, 1, 2), s).pixels, flatImage(30, 20, 1, 255).pixels);
}

TEST(Yorrin, GlowZeroWithClearOneGivesAMaskOf191) {
  // u = 0 everywhere; 255 - trunc(255 x 0.25 + 0.5) = 191.
  const Setting s{0, 0, 1};
  EXPECT_EQ(runYorrin(flatImage(30, 20, 1, 0), s).pixels, flatImage(30, 20, 1, 191).pixels);
  const Image source = testImage(30, 20, 3, 3);
  const Image out = runYorrin(source, s);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const int d = (background >> (16 - 8 * (i % 3))) & 0xFF;
    // The weight left for the source is 255 - 191 = 64.
    ASSERT_EQ(out.pixels[i], (source.pixels[i] * 64 + d * 191) / 255) << i;
  }
}

TEST(Yorrin, SpeckleOfGraininess7ScalesByAFactorJustBelow035) {
  // On black the grey output is the mask itself: 191 plus the offset of the
  // pixel's random byte b, trunc((b - 128) x 0.34999999403953552).
  const int width = 30, height = 20;
  const Image out = runYorrin(flatImage(width, height, 1, 0), Setting{7, 0, 1});
  RuntimeRandom random;
  int exactMultiples = 0;
  for (int i = 0; i < width * height; ++i) {
    const int b = random.next() / 128;
    const int offset = static_cast<int>((b - 128) * 0.34999999403953552);
    ASSERT_EQ(out.pixels[i], 191 + offset) << i;
    if ((b - 128) % 20 == 0 && b != 128) {
      ++exactMultiples;  // e.g. b = 148: 6, where 0.35 would give 7
      // When b - 128 is a multiple of 20, the exact product 7(b - 128)/20 is whole. The factor
      // just below 0.35 makes the truncated offset one less in magnitude.
      EXPECT_EQ(std::abs(offset), 7 * std::abs(b - 128) / 20 - 1);
    }
  }
  EXPECT_GT(exactMultiples, 0);
}

TEST(Yorrin, GraininessZeroIsSmoothButStillDrawsOneValuePerPixel) {
  const Image source = testImage(33, 21, 3, 4);
  const Setting s{0, 12, 9};
  EXPECT_EQ(runYorrin(source, s).pixels, pushedToward(source, smoothMaskOf(source, s), background).pixels);
  RuntimeRandom random;
  // After 33 x 21 draws, the next value of the shared generator must match the next reference
  // draw. This shows the run drew exactly one value per pixel, even with no speckle.
  for (int i = 0; i < 33 * 21; ++i) random.next();
  EXPECT_EQ(tessary::rand(), random.next());
}

TEST(Yorrin, GreyGlowsTowardWhiteWhateverTheBackground) {
  const Image source = testImage(30, 25, 1, 5);
  const Setting s{6, 10, 15};
  // On one plane the colour argument is ignored, so passing white reproduces the run with the
  // beige background.
  EXPECT_EQ(runYorrin(source, s).pixels, pushedToward(source, maskOf(source, s), 0xFFFFFF).pixels);
}

TEST(Yorrin, ThirteenRowsAreAcceptedAndTwelveRefused) {
  for (int planes : {1, 3}) {
    for (const auto& [width, height] : {std::pair{13, 13}, std::pair{40, 13}, std::pair{13, 30}}) {
      const Image source = testImage(width, height, planes, 6);
      EXPECT_EQ(runYorrin(source, Setting{6, 10, 15}).pixels, expectedYorrin(source, Setting{6, 10, 15}).pixels)
          << width << " x " << height;
    }
  }
  // Twelve rows or columns are refused before anything is written, with a single message.
  for (const auto& [width, height] : {std::pair{12, 30}, std::pair{30, 12}}) {
    auto host = yorrinHost(testImage(width, height, 3, 6), Setting{6, 10, 15});
    EXPECT_EQ(host->runRepeat(), 1);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0],
              "The image or selection to be filtered is too small. Please choose a larger image or selection.");
    EXPECT_TRUE(host->writtenRows.empty());
  }
}

TEST(Yorrin, OutputTrailsTheInputBy24CallsAndEveryRowIsWrittenOnce) {
  for (int height : {13, 40}) {
    const RowTiming timing = timeRows(yorrinEffect, testImage(20, height, 3, 7), 6, 10);
    std::vector<int> rows, calls;
    // Row y is written at call y + 24, since each of the two 25-row means needs 12 rows beyond it.
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + 24);
    EXPECT_EQ(timing.rows, rows);
    EXPECT_EQ(timing.calls, calls);
  }
}

TEST(Yorrin, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(26, 26, 3, 8);
  // Out-of-range values clamp to graininess 0 to 10, glow 0 to 20 and clear 0 to 20.
  EXPECT_EQ(runYorrin(source, Setting{-3, 30, 21}).pixels, expectedYorrin(source, Setting{0, 20, 20}).pixels);
  EXPECT_EQ(runYorrin(source, Setting{11, -1, -5}).pixels, expectedYorrin(source, Setting{10, 0, 0}).pixels);
}

TEST(Yorrin, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  const auto failed = failEachStartAllocation([] { return yorrinHost(testImage(30, 30, 3, 9), Setting{6, 10, 15}); });
  expectEachOutOfMemory(failed);
  // Each of the 78 allocations in the start step is failed in turn, and each must end in
  // out-of-memory.
  EXPECT_EQ(failed.size(), 4u + 25 + 25 + 24);  // every row buffer in turn
}

TEST(Yorrin, AbortStopsTheRunAndFreesEverything) {
  // The count is taken before the host exists and compared after its scope ends, so any block the
  // aborted run left allocated would show.
  const int base = platform::test::liveBlockCount();
  {
    auto host = yorrinHost(testImage(30, 40, 3, 10), Setting{6, 10, 15});
    host->abortAfterCalls = 30;
    EXPECT_EQ(host->runRepeat(), 1);
    EXPECT_EQ(host->continueCalls, 30);
    // After 30 calls and a 24-call lag, only a few rows can have been written.
    EXPECT_LT(host->writtenRows.size(), 40u);
  }
  EXPECT_EQ(platform::test::liveBlockCount(), base);
}

}  // namespace
}  // namespace tessary::testkit
