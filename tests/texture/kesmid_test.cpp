// Kesmid through the host protocol, against a plain whole-image reference:
// two diagonal stroke means, their relief lit from the bottom right, two
// contrast tables, and a blend onto the source by three times the texture's
// slope facing the light. Also the stroke mean on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/row_window.h"
#include "effects/kesmid/diagonal_stroke.h"
#include "effects/kesmid/kesmid.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"
#include "tests/texture/texture_runs.h"
#include "texture/relief.h"

namespace tessary::testkit {
namespace {

Picture pictureOf(const Image& image, const Rect16& rect) {
  const int W = rect.right - rect.left, H = rect.bottom - rect.top, P = image.planes;
  Picture p{W, H, P, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H * P)};
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* row = image.row(rect.top + y) + rect.left * P;
    std::copy(row, row + W * P, p.bytes.begin() + static_cast<std::ptrdiff_t>(y) * W * P);
  }
  return p;
}

// Output row m, column x: the mean of the pixels (x - j, m + j) for
// j = -(k - 1 - k / 2) ... k / 2, per channel, edges reflected.
Picture strokesOf(const Picture& p, int k) {
  Picture out = p;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      for (int c = 0; c < p.channels; ++c) {
        int sum = 0;
        for (int j = -(k - 1 - k / 2); j <= k / 2; ++j) sum += p.at(x - j, y + j, c);
        out.bytes[(static_cast<std::size_t>(y) * p.width + x) * p.channels + c] = static_cast<std::uint8_t>(sum / k);
      }
    }
  }
  return out;
}

Image reference(const Image& source, const Rect16& rect, int strokeLength, int strokeDetail,
                const TextureChoice& texture) {
  const Picture src = pictureOf(source, rect);
  const int k = strokeLength + 9;
  const Picture strokes = strokesOf(strokesOf(src, k), k);
  const std::vector<int> strokeTable = reliefTableOf(static_cast<float>(0.5 * strokeDetail));
  const std::vector<int> textureTable = reliefTableOf(reliefFactor(texture.relief));
  const Picture heights = tiledTexture(texture.type, src.width, src.height, rect.top, texture.invert != 0);
  const double gain = 1.2f;
  Image out = source;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      const int slope = clampByte(textureTable[sideSum(heights, x, y, 0, texture.light, -1)] -
                                  textureTable[sideSum(heights, x, y, 0, texture.light, 1)]);
      const int mask = std::min(255, 3 * slope);
      for (int c = 0; c < src.channels; ++c) {
        // The strokes' relief, lit from the bottom right (position 7).
        int v = clampByte(strokes.at(x, y, c) + strokeTable[sideSum(strokes, x, y, c, 7, -1)] -
                          strokeTable[sideSum(strokes, x, y, c, 7, 1)]);
        v = std::min(255, static_cast<int>(v * gain + 0.5));
        const int darker = static_cast<int>((255 - v) * gain + 0.5);
        v = darker >= 256 ? 0 : 255 - darker;
        const int s = src.at(x, y, c);
        out.at(rect.left + x, rect.top + y, c) = static_cast<std::uint8_t>((s * (255 - mask) + v * mask) / 255);
      }
    }
  }
  return out;
}

Image runKesmid(const Image& source, int strokeLength, int strokeDetail, const TextureChoice& texture,
                const Rect16* rect = nullptr) {
  return runTextureEffect(kesmidEffect, source, strokeLength, strokeDetail, texture, rect);
}

struct ReferenceCase {
  const char* name;
  int planes, width, height;
  Rect16 rect;  // top, left, bottom, right
  int strokeLength, strokeDetail;
  TextureChoice texture;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class KesmidAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(KesmidAgainstReference, LaysTheStrokesWhereTheTextureFacesTheLight) {
  const ReferenceCase& c = GetParam();
  const Image source = testImage(c.width, c.height, c.planes, 7);
  const Image out = runKesmid(source, c.strokeLength, c.strokeDetail, c.texture, &c.rect);
  const Image expected = reference(source, c.rect, c.strokeLength, c.strokeDetail, c.texture);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width * c.planes; ++x) {
      ASSERT_EQ(out.row(y)[x], expected.row(y)[x]) << "byte " << x << " of row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KesmidAgainstReference,
    ::testing::Values(
        ReferenceCase{"RgbDefaults", 3, 56, 44, {0, 0, 44, 56}, 6, 4, {2, 100, 20, 0, 1}},
        ReferenceCase{"GreyShortestStrokes", 1, 40, 30, {0, 0, 30, 40}, 0, 1, {0, 100, 30, 0, 4}},
        ReferenceCase{"RgbEvenStrokesSaturatedDetail", 3, 45, 35, {0, 0, 35, 45}, 1, 20, {1, 100, 40, 1, 7}},
        ReferenceCase{"GreyLongestStrokes", 1, 60, 52, {0, 0, 52, 60}, 40, 10, {3, 100, 50, 0, 3}},
        ReferenceCase{"RgbRectanglePastTheBrickHeight", 3, 60, 170, {125, 4, 165, 50}, 6, 4, {0, 100, 20, 0, 6}},
        ReferenceCase{"RgbLongestStrokesOnTheSmallestImage", 3, 26, 26, {0, 0, 26, 26}, 40, 7, {1, 100, 35, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The strokes' own relief is lit from the bottom right whichever light the
// texture has.
TEST(Kesmid, StrokeLightStaysBottomRight) {
  const Image source = testImage(36, 30, 3, 5);
  const Rect16 whole{0, 0, 30, 36};
  for (std::int16_t light = 0; light < 8; ++light) {
    const TextureChoice texture{2, 100, 30, 0, light};
    EXPECT_EQ(runKesmid(source, 3, 12, texture).pixels, reference(source, whole, 3, 12, texture).pixels)
        << "texture light " << light;
  }
}

// The stroke mean in its SSE2 form (plain where the target has no SSE2)
// and its plain form.
using StrokeMean = void (*)(int, int, int, const std::uint8_t* const*, std::uint8_t*);
class StrokeMeans : public ::testing::TestWithParam<StrokeMean> {};

// A single pixel (x0, y0) in the stroke window: with Stroke Length 0 (9
// pixels, rows m - 4 ... m + 4) it reaches output rows y0 - 4 ... y0 + 4,
// with Stroke Length 1 (10 pixels, rows m - 4 ... m + 5) rows y0 - 5 ...
// y0 + 4, each at column x0 + y0 - m: the stroke rises to the right.
TEST_P(StrokeMeans, TakesOneSampleFromEachRowOfTheDiagonal) {
  constexpr int W = 30, H = 30, x0 = 15, y0 = 15;
  for (int k : {9, 10}) {
    for (int P : {1, 3}) {
      const int h = k / 2;
      std::vector<std::vector<std::uint8_t>> image(H, std::vector<std::uint8_t>((W + 2 * h) * P, 0));
      image[y0][(x0 + h) * P + P - 1] = static_cast<std::uint8_t>(10 * k);
      for (auto& row : image) mirrorRowMargins(row.data(), W, h, P);
      for (int m = h; m < H - h; ++m) {
        const std::uint8_t* rows[10];
        for (int i = 0; i < k; ++i) rows[i] = image[m - (k - 1 - h) + i].data();
        std::vector<std::uint8_t> out(W * P, 99);
        GetParam()(k, W, P, rows, out.data());
        const bool reached = m >= y0 - h && m <= y0 + (k - 1 - h);
        for (int b = 0; b < W * P; ++b) {
          const bool here = reached && b == (x0 + y0 - m) * P + P - 1;
          ASSERT_EQ(out[b], here ? 10 : 0) << "k " << k << ", P " << P << ", row " << m << ", byte " << b;
        }
      }
    }
  }
}

// Every sum 0 ... 255 k of every stroke length is divided exactly: row i
// gives (x + i) / k at output column x, so that the k samples add up to x.
TEST_P(StrokeMeans, DivideEverySumExactly) {
  for (int k = 9; k <= 49; ++k) {
    const int h = k / 2, W = 255 * k + 1;
    std::vector<std::vector<std::uint8_t>> window(k, std::vector<std::uint8_t>(W + 2 * h, 0));
    std::vector<const std::uint8_t*> rows;
    for (int i = 0; i < k; ++i) {
      for (int x = 0; x < W; ++x) window[i][x + k - 1 - i] = static_cast<std::uint8_t>((x + i) / k);
      rows.push_back(window[i].data());
    }
    std::vector<std::uint8_t> out(W);
    GetParam()(k, W, 1, rows.data(), out.data());
    for (int x = 0; x < W; ++x) ASSERT_EQ(out[x], x / k) << "k " << k << ", sum " << x;
  }
}

// Random windows of bytes bunched at 0 and 255, every row width from one
// byte past a vector's sixteen: each byte is its diagonal's sum / k.
TEST_P(StrokeMeans, TruncateTheMeanOnEveryWidth) {
  std::mt19937 random(31);
  for (int k : {9, 10, 33, 49}) {
    for (int P : {1, 3}) {
      for (int W = 1; W <= 40; ++W) {
        const int h = k / 2;
        std::vector<std::vector<std::uint8_t>> window(k, std::vector<std::uint8_t>((W + 2 * h) * P));
        std::vector<const std::uint8_t*> rows;
        for (auto& row : window) {
          for (auto& byte : row) byte = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : random() % 2 * 255);
          rows.push_back(row.data());
        }
        std::vector<std::uint8_t> out(W * P);
        GetParam()(k, W, P, rows.data(), out.data());
        for (int b = 0; b < W * P; ++b) {
          int sum = 0;
          for (int i = 0; i < k; ++i) sum += window[i][(k - 1 - i) * P + b];
          ASSERT_EQ(out[b], sum / k) << "k " << k << ", P " << P << ", W " << W << ", byte " << b;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, StrokeMeans, ::testing::Values(diagonalStrokeMean, diagonalStrokeMeanPlain),
                         [](const auto& info) { return info.index == 0 ? "Vector" : "Plain"; });

TEST(Kesmid, ReliefZeroReturnsTheSource) {
  for (int planes : {1, 3}) {
    const Image source = testImage(40, 32, planes, 3);
    for (std::int16_t type = 0; type < 4; ++type) {
      EXPECT_EQ(runKesmid(source, 6, 20, {type, 80, 0, 0, 1}).pixels, source.pixels)
          << "texture " << type << ", planes " << planes;
    }
  }
}

TEST(Kesmid, OutputTrailsTheInputByTheStrokesAndARowAndEveryRowIsWrittenOnce) {
  for (int strokeLength : {6, 1, 40}) {
    const int height = 60;
    const RowTiming timing = timeRows(kesmidEffect, testImage(30, height, 3, 2), strokeLength, 4);
    const int lag = 2 * ((strokeLength + 9) / 2) + 1;
    std::vector<int> rows, calls;
    for (int y = 0; y < height; ++y) rows.push_back(y), calls.push_back(y + lag);
    EXPECT_EQ(timing.rows, rows) << strokeLength;
    EXPECT_EQ(timing.calls, calls) << strokeLength;
  }
}

// Allocations in start fail one after another: the effect's own buffers end
// the run with -108 and no message, the texture's with message 300; every
// block is freed either way.
TEST(Kesmid, AllocationFailuresInStartFreeEverything) {
  const auto failed = failEachStartAllocation([] {
    auto host = std::make_unique<TestHost>(entryOf(kesmidEffect), Image(30, 28, 3, 77));
    storeSettings(*host, 6, 4, {0, 50, 20, 0, 1});
    return host;
  });
  expectEachOutOfMemoryOrMessage(failed);
  EXPECT_GE(failed.size(), 4u + 15 + 30 + 6);  // lines, delay, stroke, relief and texture windows
}

}  // namespace
}  // namespace tessary::testkit
