// Pribel through the host protocol, against a plain whole-image reference:
// each level's mask made by the shape engine on the whole thresholded image,
// the level greys laid on from the darkest up, the flat pieces (8-connected
// runs of one level grey, found by a flood fill) painted in their mean
// colours, then the five-point smoothing with mirrored borders.
#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/preview.h"
#include "core/preview_run.h"
#include "effects/pribel/pribel.h"
#include "effects/pribel/regions.h"
#include "effects/shapes/outlines.h"
#include "imageops/cross_smooth.h"
#include "platform/posix/native_host.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

const std::vector<std::vector<int>> thresholdsOf = {
    {}, {}, {128}, {85, 170}, {64, 128, 192}, {51, 102, 153, 204}, {43, 86, 128, 172, 215},
    {37, 74, 111, 148, 185, 222}, {32, 64, 96, 128, 160, 192, 224}};
const std::vector<std::vector<int>> greysOf = {
    {}, {}, {0, 255}, {0, 128, 255}, {0, 85, 170, 255}, {0, 64, 128, 192, 255}, {0, 51, 102, 153, 204, 255},
    {0, 43, 86, 128, 172, 215, 255}, {0, 37, 74, 111, 148, 185, 222, 255}};

struct Setting {
  int levels, simplicity, fidelity;
};

// The shape engine's mask of the pixels at or above t: 255 inside the shapes.
Plane maskOf(const Plane& grey, int t, int S, int F) {
  FilterRecord record{};
  framework.record = &record;
  LevelMap map;
  Shapes shapes;
  EXPECT_TRUE(allocateLevelMap(map, grey.width, grey.height));
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) map.rows[y][x] = grey.at(x, y) >= t ? 1 : 0;
  }
  EXPECT_EQ(openShapes(shapes), 0);
  EXPECT_EQ(traceOutlines(map, shapes), 0);
  EXPECT_EQ(simplifyOutlines(shapes, S, F, grey.height), 0);
  EXPECT_EQ(clearMap(map), 0);
  EXPECT_EQ(fillOutlines(map, shapes, outerOutline), 0);
  EXPECT_EQ(fillOutlines(map, shapes, holeOutline), 0);
  EXPECT_EQ(binariseMap(map), 0);
  Plane mask(grey.width, grey.height);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) mask.at(x, y) = map.rows[y][x];
  }
  releaseShapes(shapes);
  freeLevelMap(map);
  framework.record = nullptr;
  return mask;
}

Plane composedLevels(const Image& source, const Setting& s) {
  const Plane grey = greyOf(source);
  Plane out(grey.width, grey.height);
  for (int k = 0; k + 1 < s.levels; ++k) {
    const Plane mask = maskOf(grey, thresholdsOf[s.levels][k], s.simplicity, s.fidelity);
    for (std::size_t i = 0; i < out.values.size(); ++i) {
      if (mask.values[i] == 255) out.values[i] = greysOf[s.levels][k + 1];
    }
  }
  return out;
}

// Every 8-connected piece of one grey painted with its pixels' mean colour.
Image paintedPieces(const Plane& levels, const Image& source) {
  Image out(levels.width, levels.height, 3);
  std::vector<int> piece(levels.values.size(), -1);
  for (int start = 0; start < static_cast<int>(piece.size()); ++start) {
    if (piece[start] >= 0) continue;
    std::vector<int> members;
    std::deque<int> queue = {start};
    piece[start] = start;
    while (!queue.empty()) {
      const int i = queue.front();
      queue.pop_front();
      members.push_back(i);
      const int x = i % levels.width, y = i / levels.width;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy, n = ny * levels.width + nx;
          if (nx < 0 || ny < 0 || nx >= levels.width || ny >= levels.height || piece[n] >= 0) continue;
          if (levels.at(nx, ny) != levels.at(x, y)) continue;
          piece[n] = start;
          queue.push_back(n);
        }
      }
    }
    std::array<long long, 3> sum{};
    for (int i : members) {
      for (int c = 0; c < 3; ++c) sum[c] += source.pixels[3 * i + c];
    }
    for (int i : members) {
      for (int c = 0; c < 3; ++c) out.pixels[3 * i + c] = static_cast<std::uint8_t>(sum[c] / members.size());
    }
  }
  return out;
}

Image smoothed(const Image& image) {
  Image out(image.width, image.height, image.planes);
  auto at = [&](int x, int y, int c) { return image.at(mirror(x, image.width), mirror(y, image.height), c); };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < image.planes; ++c) {
        const int sum = at(x, y - 1, c) + at(x, y + 1, c) + at(x - 1, y, c) + at(x + 1, y, c) + 2 * at(x, y, c);
        out.at(x, y, c) = static_cast<std::uint8_t>(sum / 6);
      }
    }
  }
  return out;
}

Image expectedPribel(const Image& source, const Setting& s) {
  const Plane levels = composedLevels(source, s);
  return smoothed(source.planes == 1 ? greyImage(levels) : paintedPieces(levels, source));
}

std::unique_ptr<TestHost> pribelHost(const Image& source, const Setting& s) {
  auto host = std::make_unique<TestHost>(entryOf(pribelEffect), source);
  EffectParameters& parameters = host->createParameters();
  parameters.slider1 = static_cast<std::int16_t>(s.levels);
  parameters.slider2 = static_cast<std::int16_t>(s.simplicity);
  parameters.slider3 = static_cast<std::int16_t>(s.fidelity);
  return host;
}

Image runPribel(const Image& source, const Setting& s) {
  auto host = pribelHost(source, s);
  EXPECT_EQ(host->runRepeat(), 0);
  EXPECT_TRUE(host->messages.empty());
  return host->image;
}

// Large soft shapes with some detail, so that some outlines survive and
// some vanish at every setting.
Image shapesImage(int width, int height, int planes, unsigned seed) {
  Image image = testImage(width, height, planes, seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 3, dy = y - height / 2;
      const int ring = (dx * dx + dy * dy) / 60;
      for (int c = 0; c < planes; ++c) {
        image.at(x, y, c) = static_cast<std::uint8_t>((image.at(x, y, c) + (ring * 37 + c * 50) % 256) / 2);
      }
    }
  }
  return image;
}

TEST(Pribel, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = shapesImage(73, 51, planes, 11);
    for (const Setting& s : {Setting{4, 4, 2}, Setting{2, 0, 1}, Setting{8, 1, 3}, Setting{5, 2, 1}, Setting{3, 0, 3},
                             Setting{6, 3, 2}, Setting{6, 10, 2}}) {
      EXPECT_EQ(runPribel(source, s).pixels, expectedPribel(source, s).pixels)
          << "planes " << planes << ", N " << s.levels << ", S " << s.simplicity << ", F " << s.fidelity;
    }
  }
}

TEST(Pribel, OutOfRangeStoredValuesAreClamped) {
  const Image source = shapesImage(40, 30, 3, 2);
  EXPECT_EQ(runPribel(source, {1, -3, 0}).pixels, expectedPribel(source, {2, 0, 1}).pixels);
  EXPECT_EQ(runPribel(source, {9, 11, 4}).pixels, expectedPribel(source, {8, 10, 3}).pixels);
}

// Each level's mask covers every row but the last, which keeps g(0) until
// the smoothing: (255 + 255 + 2 x 0) / 6 = 85 below, (255 + 0 + 4 x 255) / 6
// = 212 above it.
TEST(Pribel, UniformWhiteGreyImageKeepsItsLastRowDark) {
  for (const Setting& s : {Setting{4, 0, 1}, Setting{4, 4, 2}, Setting{3, 5, 3}, Setting{2, 0, 2}}) {
    const Image out = runPribel(flatImage(30, 20, 1, 255), s);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        const int expected = y == 19 ? 85 : y == 18 ? 212 : 255;
        ASSERT_EQ(out.at(x, y), expected) << x << "," << y << ", N " << s.levels;
      }
    }
  }
}

TEST(Pribel, FlatDarkImageStaysAtTheLowestLevel) {
  EXPECT_EQ(runPribel(flatImage(20, 20, 1, 40), {4, 4, 2}).pixels, flatImage(20, 20, 1, 0).pixels);
  // One piece: its mean colour is the source colour.
  EXPECT_EQ(runPribel(colourImage(20, 20, 0x30281C), {4, 4, 2}).pixels, colourImage(20, 20, 0x30281C).pixels);
}

// A block of rows 8 to 13 with a one-pixel spike on column 9 from row 3:
// its outline runs up and down the spike's column, so rows 3 to 6 of the
// mask are single-pixel spans (row 7 takes columns 8 and 9, from the
// diagonal steps to the block). Smoothed, rows 4 and 5 are 255 x 4 / 6 = 170
// on the spike and 255 / 6 = 42 beside it.
TEST(Pribel, AOnePixelSpikeKeepsItsColumn) {
  Image source = flatImage(20, 16, 1, 0);
  for (int y = 3; y < 14; ++y) {
    for (int x = 0; x < 20; ++x) {
      if (y >= 8 ? x >= 4 && x <= 15 : x == 9) source.at(x, y) = 255;
    }
  }
  const Image out = runPribel(source, {2, 0, 1});
  for (int y : {4, 5}) {
    for (int x = 0; x < 20; ++x) {
      const int expected = x == 9 ? 170 : x == 8 || x == 10 ? 42 : 0;
      EXPECT_EQ(out.at(x, y), expected) << x << "," << y;
    }
  }
}

// Two light squares of one level on black, their last rows left to the
// background by the fill.
Image twoSquares(int secondLeft, int secondTop) {
  Image image = colourImage(40, 40, 0x000000);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const std::uint8_t a[3] = {250, 200, 200}, b[3] = {200, 250, 200};
      for (int c = 0; c < 3; ++c) {
        image.at(5 + x, 5 + y, c) = a[c];
        image.at(secondLeft + x, secondTop + y, c) = b[c];
      }
    }
  }
  return image;
}

TEST(Pribel, SeparatePiecesOfOneLevelKeepTheirOwnColours) {
  const Image out = runPribel(twoSquares(22, 20), {2, 0, 1});
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(out.at(9, 9, c), (std::array<int, 3>{250, 200, 200}[c]));
    EXPECT_EQ(out.at(26, 24, c), (std::array<int, 3>{200, 250, 200}[c]));
  }
}

TEST(Pribel, TouchingPiecesOfOneLevelShareOneColour) {
  // Side by side: one outline, one piece of 20 x 9 pixels.
  const Image out = runPribel(twoSquares(15, 5), {2, 0, 1});
  for (int c = 0; c < 3; ++c) {
    const int mean = (250 + 200) / 2;
    EXPECT_EQ(out.at(9, 9, c), c < 2 ? mean : 200);
    EXPECT_EQ(out.at(19, 9, c), c < 2 ? mean : 200);
  }
}

// Region labelling on hand-made level rows: pieces touching only at a corner,
// either way, are one piece; a U joined at its foot is one piece.
TEST(PribelRegions, DiagonalNeighboursJoinOnePiece) {
  const std::vector<std::vector<int>> levels = {
      {9, 9, 0, 0, 0, 5},
      {9, 9, 0, 0, 5, 0},
      {0, 0, 9, 7, 0, 7},
      {0, 0, 9, 7, 7, 7},
  };
  const int W = 6, H = 4;
  // The red channel numbers the pixels; the expected pieces' means follow.
  std::vector<std::uint8_t> rgb(3 * W * H);
  for (int i = 0; i < W * H; ++i) rgb[3 * i] = static_cast<std::uint8_t>(10 * i), rgb[3 * i + 1] = 7;
  auto red = [](std::vector<int> pixels) {
    int sum = 0;
    for (int i : pixels) sum += 10 * i;
    return sum / static_cast<int>(pixels.size());
  };
  const int nine = red({0, 1, 6, 7, 14, 20}), five = red({5, 10}), seven = red({15, 17, 21, 22, 23});
  // The level-0 pixels: the upper middle block meets the lower left block
  // at a corner.
  const int zero = red({2, 3, 4, 8, 9, 11, 12, 13, 16, 18, 19});
  const std::vector<std::vector<int>> expected = {
      {nine, nine, zero, zero, zero, five},
      {nine, nine, zero, zero, five, zero},
      {zero, zero, nine, seven, zero, seven},
      {zero, zero, nine, seven, seven, seven},
  };

  FilterRecord record{};
  framework.record = &record;
  Regions regions;
  ASSERT_TRUE(regions.open());
  std::vector<std::vector<std::uint8_t>> map(H, std::vector<std::uint8_t>(W)), labels(H, std::vector<std::uint8_t>(3 * W));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) map[y][x] = static_cast<std::uint8_t>(levels[y][x]);
    ASSERT_EQ(regions.labelRow(map[y].data(), y > 0 ? map[y - 1].data() : nullptr, rgb.data() + 3 * W * y,
                               y > 0 ? labels[y - 1].data() : nullptr, labels[y].data(), W),
              0);
  }
  for (auto& row : labels) regions.resolveRow(row.data(), W);
  regions.computeColours();
  for (int y = 0; y < H; ++y) {
    regions.paintRow(labels[y].data(), W);
    for (int x = 0; x < W; ++x) {
      EXPECT_EQ(labels[y][3 * x], expected[y][x]) << x << "," << y;
      EXPECT_EQ(labels[y][3 * x + 1], 7);
      EXPECT_EQ(labels[y][3 * x + 2], 0);
    }
  }
  regions.release();
  framework.record = nullptr;
}

TEST(PribelSmoothing, FlatWindowIsUnchangedAndADotSpreadsToItsFourSides) {
  // Three rows of 5 pixels with one pixel of margin; the centre row is the
  // ring entry before the ready counter.
  for (int P : {1, 3}) {
    std::vector<std::vector<std::uint8_t>> ring(3, std::vector<std::uint8_t>(7 * P, 0));
    const Rect16 rect{10, 0, 40, 5};
    const std::int32_t readyRow = 12;  // centre row 11: ring entry 1
    for (int c = 0; c < P; ++c) ring[1][3 * P + c] = 255;  // pixel 2 of the centre row
    const std::uint8_t* rows[3] = {ring[0].data(), ring[1].data(), ring[2].data()};
    std::vector<std::uint8_t> out(5 * P);
    crossSmooth(2, 5, P, rect, readyRow, out.data(), rows);
    for (int c = 0; c < P; ++c) {
      EXPECT_EQ(out[2 * P + c], 85);
      EXPECT_EQ(out[1 * P + c], 42);
      EXPECT_EQ(out[3 * P + c], 42);
      EXPECT_EQ(out[0 * P + c], 0);
    }
    // The rows above and below: 255 / 6 = 42 at the dot's column.
    crossSmooth(2, 5, P, rect, readyRow + 1, out.data(), rows);  // centre row: entry 2, the dot above
    EXPECT_EQ(out[2 * P], 42);
    EXPECT_EQ(out[1 * P], 0);
    for (auto& row : ring) std::fill(row.begin(), row.end(), 77);
    for (int a : {1, 2, 10}) {
      crossSmooth(a, 5, P, rect, readyRow, out.data(), rows);
      EXPECT_EQ(out, std::vector<std::uint8_t>(5 * P, 77));
    }
  }
}

TEST(Pribel, CallsRunOnePassOverTheAreaAfterAnotherAndTheLastWritesEveryRowInOrder) {
  for (int planes : {1, 3}) {
    const int W = 25, H = 17, N = 3;
    auto host = pribelHost(shapesImage(W, H, planes, 4), {N, 0, 1});
    ASSERT_EQ(host->runRepeat(), 0);
    // Per level: H thresholded rows, the shapes, H composed rows; RGB: four
    // more passes; then H + 1 calls of smoothing one row behind its reading.
    const int perLevel = 2 * H + 1;
    EXPECT_EQ(host->continueCalls, (N - 1) * perLevel + (planes == 3 ? 4 * H : 0) + H + 1);
    const std::vector<int> rows(host->writtenRows.end() - H, host->writtenRows.end());
    for (int y = 0; y < H; ++y) EXPECT_EQ(rows[y], y);
    const int total = H * (8 * (N - 1) + (planes == 3 ? 5 : 1));
    EXPECT_EQ(host->lastProgressTotal, total);
    EXPECT_EQ(host->lastProgressDone, total);
    // A flat image has no outlines; its passes over them count all the same.
    auto flat = pribelHost(flatImage(W, H, planes, 40), {N, 0, 1});
    ASSERT_EQ(flat->runRepeat(), 0);
    EXPECT_EQ(flat->lastProgressDone, total);
  }
}

TEST(Pribel, AcceptsAreasOf10PixelsAndRefusesSmaller) {
  auto small = pribelHost(shapesImage(9, 20, 1, 1), {4, 4, 2});
  EXPECT_EQ(small->runRepeat(), 1);
  EXPECT_EQ(small->messages.size(), 1u);
  auto exact = pribelHost(shapesImage(10, 10, 3, 1), {4, 4, 2});
  EXPECT_EQ(exact->runRepeat(), 0);
  EXPECT_EQ(exact->image.pixels, expectedPribel(shapesImage(10, 10, 3, 1), {4, 4, 2}).pixels);
}

TEST(Pribel, FiltersOnlyTheSelectedRectangle) {
  const Image source = shapesImage(60, 50, 3, 7);
  auto host = pribelHost(source, {4, 2, 2});
  host->setRect(10, 5, 45, 40);
  ASSERT_EQ(host->runRepeat(), 0);
  Image cut(35, 35, 3);
  for (int y = 0; y < 35; ++y) std::copy_n(source.row(y + 5) + 30, 35 * 3, cut.row(y));
  const Image alone = expectedPribel(cut, {4, 2, 2});
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const bool inside = x >= 10 && x < 45 && y >= 5 && y < 40;
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(host->image.at(x, y, c), inside ? alone.at(x - 10, y - 5, c) : source.at(x, y, c)) << x << "," << y;
      }
    }
  }
}

// The dialog's preview: the hooks run over a region of the gathered source
// with no host behind them, reading back rows of the preview result image.
struct PreviewScript {
  Rect16 region{};
  std::int16_t outcome = 0x7777;
  Image result;
} previewScript;

int previewThenCancel(platform::WindowHandle) {
  const Rect16& region = previewScript.region;
  const int width = region.right - region.left, height = region.bottom - region.top;
  const int planes = framework.record->planes;
  if (!createPreviewImage(preview.result, width, height, planes)) return -108;
  previewScript.outcome = runPreview(region);
  previewScript.result = Image(width, height, planes);
  for (int y = 0; y < height; ++y) std::copy_n(preview.result.rows[y], width * planes, previewScript.result.row(y));
  return 1;
}

const DialogSeam previewDialogs{[](platform::WindowHandle) { return 0; }, previewThenCancel};

TEST(Pribel, PreviewOfARegionMatchesTheRegionFilteredOnItsOwn) {
  const Image source = shapesImage(60, 50, 3, 8);
  previewScript = PreviewScript{};
  previewScript.region = Rect16{6, 4, 46, 54};  // rows 6 ... 45, columns 4 ... 53
  auto host = pribelHost(source, {4, 1, 2});
  setDialogSeam(previewDialogs);
  host->runWithDialog();
  setDialogSeam(noDialogs);
  ASSERT_EQ(previewScript.outcome, 0);
  Image cut(50, 40, 3);
  for (int y = 0; y < 40; ++y) std::copy_n(source.row(y + 6) + 4 * 3, 50 * 3, cut.row(y));
  EXPECT_EQ(previewScript.result.pixels, expectedPribel(cut, {4, 1, 2}).pixels);
}

TEST(Pribel, FullStoreStopsTheRunWithTheMessageAndFreesEverything) {
  const int base = platform::test::liveBlockCount();
  for (int planes : {1, 3}) {
    test::limitStoreBlocks(1);
    {
      // 2500 light specks: more outlines than one block holds.
      Image specks = flatImage(100, 100, planes, 0);
      for (int y = 0; y < 100; y += 2) {
        for (int x = 0; x < 100; x += 2) {
          for (int c = 0; c < planes; ++c) specks.at(x, y, c) = 255;
        }
      }
      auto host = pribelHost(specks, {2, 0, 1});
      EXPECT_EQ(host->runRepeat(), 1);
      ASSERT_EQ(host->messages.size(), 1u);
      EXPECT_NE(host->messages[0].find("too many points"), std::string::npos);
    }
    test::limitStoreBlocks(0);
    EXPECT_EQ(platform::test::liveBlockCount(), base);
  }
}

void collectMessage(const char* text, int, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

TEST(PribelRegions, FullStoreStopsWithTheMessage) {
  FilterRecord record{};
  framework.record = &record;
  std::vector<std::string> messages;
  platform::setMessageHandler(collectMessage, &messages);
  test::limitStoreBlocks(1);
  // A row of alternating levels: every pixel starts a region.
  const int W = 1400;
  std::vector<std::uint8_t> levels(W), rgb(3 * W, 0), labels(3 * W);
  for (int x = 0; x < W; ++x) levels[x] = static_cast<std::uint8_t>(x % 2 == 0 ? 0 : 255);
  Regions regions;
  ASSERT_TRUE(regions.open());
  EXPECT_EQ(regions.labelRow(levels.data(), nullptr, rgb.data(), nullptr, labels.data(), W), 1);
  EXPECT_EQ(regions.count(), ChunkedStore<Region>::perBlock);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("too many points"), std::string::npos);
  regions.release();
  test::limitStoreBlocks(0);
  platform::setMessageHandler(nullptr, nullptr);
  framework.record = nullptr;
}

TEST(Pribel, AbortStopsTheRunAndFreesEverything) {
  const int base = platform::test::liveBlockCount();
  for (int stopAt : {5, 20, 21, 40, 80}) {
    auto host = pribelHost(shapesImage(30, 20, 3, 1), {3, 0, 2});
    host->abortAfterCalls = stopAt;
    EXPECT_EQ(host->runRepeat(), 1);
    EXPECT_EQ(host->continueCalls, stopAt);
    EXPECT_TRUE(host->messages.empty());
  }
  EXPECT_EQ(platform::test::liveBlockCount(), base);
}

TEST(Pribel, AllocationFailuresGiveOutOfMemoryAndFreeEverything) {
  for (int planes : {1, 3}) {
    const int base = platform::test::liveBlockCount();
    int failures = 0;
    for (int n = 1;; ++n) {
      auto host = pribelHost(shapesImage(30, 20, planes, 1), {3, 0, 2});
      ASSERT_EQ(host->call(selectorPrepare), 0);
      platform::test::failAllocation(n);
      std::int16_t result = host->call(selectorStart);
      while (result == 0 && (!isEmpty(host->record.inRect) || !isEmpty(host->record.outRect))) {
        result = host->call(selectorContinue);
      }
      platform::test::failAllocation(0);
      host->call(selectorFinish);
      EXPECT_EQ(platform::test::liveBlockCount(), base) << "allocation " << n;
      if (result == 0) break;
      EXPECT_EQ(result, resultOutOfMemory) << "allocation " << n;
      EXPECT_TRUE(host->messages.empty());
      ++failures;
      ASSERT_LT(n, 2000);
    }
    EXPECT_GT(failures, 12);  // the start's buffers, then each level's stores and polygons
  }
}

}  // namespace
}  // namespace tessary::testkit
