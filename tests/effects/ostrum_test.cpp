// Ostrum through the host protocol, against a plain whole-image reference:
// the grey image blurred twice, every pixel's slopes to its right and below
// turned into a pair of places on the light ramp (its own position where
// flat), both places smoothed twice, then lit from the chosen side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/preview.h"
#include "core/preview_run.h"
#include "effects/ostrum/ostrum.h"
#include "effects/ostrum/phase_table.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

constexpr std::uint32_t foreground = 0x283C14, background = 0xF5EBD2;

enum Light { bottom, bottomLeft, left, topLeft, top, topRight, right, bottomRight };

struct Setting {
  int detail, light, smoothness;
};

// Where the filtered area lies on the light ramp: its offset from the
// ramp's origin and the ramp's lengths.
struct Ramp {
  int column = 0, row = 0, Nx = 256, Ny = 256;
};

Ramp rampOf(const Image& whole) { return Ramp{0, 0, std::max(whole.width, 256), std::max(whole.height, 256)}; }

std::vector<int> phaseTable(int n) {
  std::vector<int> table(511, 0);
  for (int d = -255; d <= 255; ++d) {
    if (d == 0) continue;
    const int f = static_cast<int>(std::atan(-1.0L / d) * (n - 1) / 3.14159265358979323846264338327950288L + 0.5L);
    table[d + 255] = f >= 0 ? f : f + n - 1;
  }
  return table;
}

int fold(int c, int d) {
  if (c < d) return c;
  return (c / d) % 2 == 1 ? d - c % d : c % d;
}

// The brightness of a smoothed pair, as the light falls from its side.
int lit(int light, int u, int v, const Ramp& ramp) {
  const unsigned A = ramp.Nx - 1, B = ramp.Ny - 1, uf = fold(u, A), vf = fold(v, B);
  switch ((light + 4) % 8) {
    case 0: return (B - vf) * 255 / B;
    case 1: return (uf + B - vf) * 255 / (A + B);
    case 2: return uf * 255 / A;
    case 3: return (uf + vf) * 255 / (A + B);
    case 4: return vf * 255 / B;
    case 5: return (vf + A - uf) * 255 / (A + B);
    case 6: return (A - uf) * 255 / A;
    default: return (A + B - vf - uf) * 255 / (A + B);
  }
}

// The brightness of every pixel from the blurred grey image.
Plane reliefOf(const Plane& blurred, const Setting& s, const Ramp& ramp) {
  const std::vector<int> X = phaseTable(ramp.Nx), Y = phaseTable(ramp.Ny);
  Plane u(blurred.width, blurred.height), v(blurred.width, blurred.height);
  for (int y = 0; y < blurred.height; ++y) {
    for (int x = 0; x < blurred.width; ++x) {
      const int p = blurred.mirrored(x, y + 1), l = blurred.mirrored(x - 1, y + 1), t = blurred.mirrored(x, y);
      u.at(x, y) = p == l ? ramp.column + x : X[p - l + 255];
      v.at(x, y) = p == t ? ramp.row + y : Y[p - t + 255];
    }
  }
  u = meanOf(meanOf(u, s.smoothness), s.smoothness);
  v = meanOf(meanOf(v, s.smoothness), s.smoothness);
  Plane out(blurred.width, blurred.height);
  for (std::size_t i = 0; i < out.values.size(); ++i) out.values[i] = lit(s.light, u.values[i], v.values[i], ramp);
  return out;
}

Image imageOf(const Plane& brightness, int planes) {
  if (planes == 1) return greyImage(brightness);
  return twoTone(brightness.map([](int b) { return 255 - b; }), foreground, background);
}

Image expectedOstrum(const Image& source, const Setting& s, const Ramp& ramp) {
  const int a = 16 - s.detail;
  return imageOf(reliefOf(meanOf(meanOf(greyOf(source), a), a), s, ramp), source.planes);
}

std::unique_ptr<TestHost> ostrumHost(const Image& source, const Setting& s) {
  auto host = std::make_unique<TestHost>(entryOf(ostrumEffect), source);
  EffectParameters& parameters = host->createParameters();
  parameters.slider1 = static_cast<std::int16_t>(s.detail);
  parameters.slider2 = static_cast<std::int16_t>(s.light);
  parameters.slider3 = static_cast<std::int16_t>(s.smoothness);
  host->setColours(foreground, background);
  return host;
}

Image runOstrum(const Image& source, const Setting& s) {
  auto host = ostrumHost(source, s);
  EXPECT_EQ(host->runRepeat(), 0);
  return host->image;
}

TEST(Ostrum, PhaseTablesByHand) {
  std::int16_t table[phaseTableEntries];
  makePhaseTable(256, table);
  // 255 atan(-1/d) / pi + 0.5, truncated toward zero; 255 added below 0.
  EXPECT_EQ(table[255], 0);
  EXPECT_EQ(table[255 + 1], 192);    // -63.75 + 0.5
  EXPECT_EQ(table[255 - 1], 64);     // 63.75 + 0.5
  EXPECT_EQ(table[255 + 2], 218);    // -37.63 + 0.5
  EXPECT_EQ(table[255 - 2], 38);     // 37.63 + 0.5
  EXPECT_EQ(table[255 + 150], 0);    // -0.54 + 0.5 truncates to 0
  EXPECT_EQ(table[255 + 255], 0);    // -0.32 + 0.5
  EXPECT_EQ(table[255 - 255], 0);    // 0.32 + 0.5
  makePhaseTable(1001, table);
  EXPECT_EQ(table[255 + 1], 751);  // -250 + 0.5 truncates to -249, plus 1000
  EXPECT_EQ(table[255 - 1], 250);
}

TEST(Ostrum, MatchesThePlainReference) {
  for (int planes : {1, 3}) {
    const Image source = testImage(45, 37, planes, 12);
    for (const Setting& s : {Setting{13, bottom, 3}, Setting{15, top, 1}, Setting{1, left, 15}, Setting{10, topLeft, 4},
                             Setting{12, bottomRight, 2}, Setting{14, topRight, 6}, Setting{7, right, 5},
                             Setting{9, bottomLeft, 8}}) {
      EXPECT_EQ(runOstrum(source, s).pixels, expectedOstrum(source, s, rampOf(source)).pixels)
          << "planes " << planes << ", detail " << s.detail << ", light " << s.light << ", smoothness "
          << s.smoothness;
    }
  }
}

TEST(Ostrum, AreasOver256PixelsSetTheRampLength) {
  for (const Image& source : {testImage(300, 12, 3, 13), testImage(10, 270, 1, 14)}) {
    for (const Setting& s : {Setting{13, topLeft, 3}, Setting{11, right, 2}, Setting{12, bottom, 3}}) {
      EXPECT_EQ(runOstrum(source, s).pixels, expectedOstrum(source, s, rampOf(source)).pixels)
          << source.width << " x " << source.height << ", light " << s.light;
    }
  }
}

TEST(Ostrum, FlatImageIsALinearRampBentOnlyAtTheBorders) {
  // Lit from the bottom row y has the brightness v x 255 / (Ny - 1), v = y
  // but for the last two rows, whose mirrored smoothing (twice over 3 x 3)
  // gives v = y - 1: on 300 rows Ny - 1 = 299; on 30 rows the ramp is 255
  // long and stops short of full brightness.
  for (int height : {300, 30}) {
    const Image out = runOstrum(flatImage(20, height, 1, 140), Setting{13, bottom, 3});
    const int length = std::max(height, 256) - 1;
    for (int y = 0; y < height; ++y) {
      const int v = y < height - 2 ? y : y - 1;
      for (int x = 0; x < 20; ++x) ASSERT_EQ(out.at(x, y), v * 255 / length) << x << "," << y;
    }
  }
  // Lit from the right, columns.
  const Image across = runOstrum(flatImage(280, 10, 1, 140), Setting{13, right, 1});
  for (int x = 0; x < 280; ++x) EXPECT_EQ(across.at(x, 5), x * 255 / 279) << x;
}

TEST(Ostrum, OppositeLightsGiveComplementaryBrightnessOnAFlatImage) {
  const Image flat = flatImage(30, 40, 1, 77);
  for (const auto& [one, other] : {std::pair{top, bottom}, std::pair{left, right}, std::pair{topLeft, bottomRight},
                                   std::pair{topRight, bottomLeft}}) {
    const Image a = runOstrum(flat, Setting{13, one, 3}), b = runOstrum(flat, Setting{13, other, 3});
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
      const int sum = a.pixels[i] + b.pixels[i];
      ASSERT_TRUE(sum == 254 || sum == 255) << "lights " << one << " and " << other << ", pixel " << i;
    }
  }
  // On RGB, flat ramps run from the foreground at the dark end to the background at the light end.
  const Image rgb = runOstrum(flatImage(30, 300, 3, 77), Setting{13, top, 1});
  EXPECT_EQ(rgb.pixels, expectedOstrum(flatImage(30, 300, 3, 77), Setting{13, top, 1}, rampOf(rgb)).pixels);
  EXPECT_EQ(rgb.at(0, 0, 0), 0xF5);
  EXPECT_EQ(rgb.at(0, 299, 0), 0x28);
}

TEST(Ostrum, Detail15DoesNotBlurAndDetail1BlursTwiceOver15x15) {
  // A step from 50 to 200 at column 20, unblurred and unsmoothed, lit from
  // the right: the ramp x x 255 / 255, broken only at the step, where
  // 255 atan(-1/150) / pi + 0.5 truncates to 0.
  Image step = flatImage(40, 12, 1, 50);
  for (int y = 0; y < 12; ++y) {
    for (int x = 20; x < 40; ++x) step.at(x, y) = 200;
  }
  const Image sharp = runOstrum(step, Setting{15, right, 1});
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 40; ++x) ASSERT_EQ(sharp.at(x, y), x == 20 ? 0 : x) << x << "," << y;
  }
  const Image source = testImage(40, 34, 3, 15);
  const Ramp ramp = rampOf(source);
  EXPECT_EQ(runOstrum(source, Setting{15, topLeft, 2}).pixels,
            imageOf(reliefOf(greyOf(source), Setting{15, topLeft, 2}, ramp), 3).pixels);
  EXPECT_EQ(runOstrum(source, Setting{1, topLeft, 2}).pixels,
            imageOf(reliefOf(meanOf(meanOf(greyOf(source), 15), 15), Setting{1, topLeft, 2}, ramp), 3).pixels);
}

// The continue call (from 0) that wrote each row, rows in order.
std::vector<int> callsWritingRows(const Image& source, const Setting& s) {
  auto host = ostrumHost(source, s);
  EXPECT_EQ(host->call(selectorPrepare), 0);
  EXPECT_EQ(host->call(selectorStart), 0);
  std::vector<int> calls;
  for (int call = 0; !isEmpty(host->record.outRect) && call < 4 * source.height; ++call) {
    const std::size_t before = host->writtenRows.size();
    EXPECT_EQ(host->call(selectorContinue), 0);
    if (host->writtenRows.size() > before) calls.push_back(call);
  }
  host->call(selectorFinish);
  for (int y = 0; y < source.height; ++y) EXPECT_EQ(host->writtenRows.at(y), y);
  return calls;
}

TEST(Ostrum, OutputTrailsTheInputByTheHalfWindowsAndEveryRowIsWrittenOnce) {
  for (const Setting& s : {Setting{13, bottom, 3}, Setting{15, left, 1}, Setting{1, top, 15}, Setting{12, right, 4}}) {
    const int a = 16 - s.detail, lag = 2 * (a / 2) + 1 + 2 * (s.smoothness / 2);
    std::vector<int> expected;
    for (int y = 0; y < 30; ++y) expected.push_back(y + lag);
    EXPECT_EQ(callsWritingRows(testImage(20, 30, 1, 16), s), expected) << "detail " << s.detail;
  }
}

TEST(Ostrum, RefusesEqualColoursEvenOnGreyAndAreasUnder8Pixels) {
  for (int planes : {1, 3}) {
    auto host = ostrumHost(testImage(20, 20, planes, 17), Setting{13, bottom, 3});
    host->setColours(0x808080, 0x808080);
    EXPECT_EQ(host->runRepeat(), 1);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0],
              "This effect uses the foreground and background colors. Since they are the same, all details in the "
              "image will be lost. Please ensure that the foreground and background colors are different.");
  }
  for (const auto& [width, height] : {std::pair{7, 20}, std::pair{20, 7}}) {
    auto host = ostrumHost(testImage(width, height, 1, 17), Setting{13, bottom, 3});
    EXPECT_EQ(host->runRepeat(), 1);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0],
              "The image or selection to be filtered is too small. Please choose a larger image or selection.");
  }
  const Image smallest = testImage(8, 8, 3, 17);
  EXPECT_EQ(runOstrum(smallest, Setting{1, topLeft, 15}).pixels,
            expectedOstrum(smallest, Setting{1, topLeft, 15}, rampOf(smallest)).pixels);
}

TEST(Ostrum, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(26, 26, 3, 18);
  EXPECT_EQ(runOstrum(source, Setting{0, -1, 0}).pixels, expectedOstrum(source, Setting{1, 0, 1}, rampOf(source)).pixels);
  EXPECT_EQ(runOstrum(source, Setting{16, 8, 16}).pixels,
            expectedOstrum(source, Setting{15, 7, 15}, rampOf(source)).pixels);
}

TEST(Ostrum, AbortIsCheckedBeforeTheRowIsTaken) {
  const int base = platform::test::liveBlockCount();
  {
    // Output trails by 5 rows at the defaults; the tenth call stops at once,
    // so only the calls 5 ... 8 wrote rows.
    auto host = ostrumHost(testImage(30, 40, 3, 19), Setting{13, bottom, 3});
    host->abortAfterCalls = 10;
    EXPECT_EQ(host->runRepeat(), 1);
    EXPECT_EQ(host->continueCalls, 10);
    EXPECT_EQ(host->writtenRows, (std::vector<int>{0, 1, 2, 3}));
  }
  EXPECT_EQ(platform::test::liveBlockCount(), base);
}

TEST(Ostrum, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  const auto failed = failEachStartAllocation([] { return ostrumHost(testImage(30, 30, 3, 20), Setting{10, bottom, 5}); });
  expectEachOutOfMemory(failed);
  EXPECT_EQ(failed.size(), 3u + 1 + 6 + 6 + 2 + 5 + 5);  // every row buffer in turn
}

// A preview of one region through the dialog, which then cancels.
struct PreviewScript {
  Rect16 region{};
  Image result;
} script;

int previewRegion(platform::WindowHandle) {
  const int width = script.region.right - script.region.left, height = script.region.bottom - script.region.top;
  const int planes = framework.record->planes;
  if (!createPreviewImage(preview.result, width, height, planes)) return -108;
  EXPECT_EQ(runPreview(script.region), 0);
  script.result = Image(width, height, planes);
  for (int y = 0; y < height; ++y) std::copy_n(preview.result.rows[y], width * planes, script.result.row(y));
  return 1;
}

const DialogSeam previewDialogs{[](platform::WindowHandle) { return 0; }, previewRegion};

Image previewOf(const Image& source, const Setting& s, const Rect16& region) {
  auto host = ostrumHost(source, s);
  setDialogSeam(previewDialogs);
  script.region = region;
  EXPECT_EQ(host->runWithDialog(), 1);
  setDialogSeam(noDialogs);
  return script.result;
}

TEST(Ostrum, APreviewShowsItsPartOfTheWholeImagesResult) {
  // Regions beginning an odd and an even number of rows (and columns) below
  // the origin, with odd and even blur and smoothing windows.
  const Image source = testImage(60, 50, 3, 21);
  for (const Setting& s : {Setting{13, bottomLeft, 3}, Setting{12, topRight, 4}}) {
    const Image whole = runOstrum(source, s);
    // The mirrored borders of the region reach this far into the preview.
    const int a = 16 - s.detail, reach = 2 * (a / 2) + 1 + 2 * (s.smoothness / 2);
    for (const Rect16 region : {Rect16{7, 11, 30, 40}, Rect16{10, 5, 28, 30}, Rect16{13, 8, 44, 37}}) {
      SCOPED_TRACE("detail " + std::to_string(s.detail) + ", region top " + std::to_string(region.top));
      const Image result = previewOf(source, s, region);
      Image cut(region.right - region.left, region.bottom - region.top, 3);
      for (int y = 0; y < cut.height; ++y) {
        std::copy_n(source.row(y + region.top) + 3 * region.left, 3 * cut.width, cut.row(y));
      }
      // The region filtered on its own, at its place on the whole area's ramp.
      EXPECT_EQ(result.pixels, expectedOstrum(cut, s, Ramp{region.left, region.top, 256, 256}).pixels);
      for (int y = reach; y < cut.height - reach; ++y) {
        for (int x = 3 * reach; x < 3 * (cut.width - reach); ++x) {
          ASSERT_EQ(result.row(y)[x], whole.row(y + region.top)[x + 3 * region.left]) << "byte " << x << ", row " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessary::testkit
