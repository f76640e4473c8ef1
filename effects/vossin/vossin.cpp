// Vossin lays one of ten kinds of random grain over the image: speckle on
// every channel, soft speckle, background-coloured sprinkles, clumped or
// contrasty grain, enlarged grain, foreground-coloured stippling, horizontal
// or vertical streaks, or a sharpened speckle. Contrast then steepens (or,
// below its middle, flattens) the tones.
#include "effects/vossin/vossin.h"

#include <array>
#include <cstring>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/vossin/contrast_curve.h"
#include "imageops/colour.h"
#include "imageops/rank_filters_rgb.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

enum Grain { regular, soft, sprinkles, clumped, contrasty, enlarged, stippled, horizontal, vertical, speckle };

struct Vossin {
  // Controls: Graininess A, Grain Type T, Contrast Q.
  int graininess = 0, grain = 0, contrast = 0;
  // Derived: the offset scale A x 0.01 and the sharpening factor 1 + A x 0.05
  // (each the float nearest its value); the contrast M mapped from Q by the
  // grain type, and its pivot; the soft amplitude A / 2; the sprinkle
  // threshold A x 327 on rand().
  float offsetScale = 0, sharpeningFactor = 0;
  int mappedContrast = 0, pivot = 0, softAmplitude = 0, sprinkleThreshold = 0;
  RowGeometry rows;

  RowInput input;
  RowStage noise;    // clumped and contrasty: a noise row drawn in every call
  RowStage grained;  // clumped and contrasty: the source row with its grain
  RowWindow rankWindow, medianWindow, meanA, meanB, colourMean1, colourMean2, sharpeningWindow;
  RowDelay colourDelay;
  // 0 source / grey path, 1 noise / blurred colours, 2 colour copy / delayed
  // row, 3 the fixed streak row of vertical streaks.
  std::uint8_t* work[4] = {};
  std::int16_t offsetTable[256];
  std::uint8_t contrastCurve[256];
  std::int32_t stippleTable[256];
  std::uint16_t sharpeningTable[1024];
} vossin;

// Every row window, allocated whatever the grain type.
std::array<RowWindow*, 7> windowsOf(Vossin& v) {
  return {&v.rankWindow, &v.medianWindow, &v.meanA, &v.meanB, &v.colourMean1, &v.colourMean2, &v.sharpeningWindow};
}

int mappedContrastFor(int grain, int contrast) {
  if (grain == contrasty || grain == speckle) return (contrast - 50) / 2 + 75;
  if (grain >= enlarged) return contrast / 2 + 50;
  return contrast;
}

void prepareVossin() {
  Vossin& v = vossin;
  v.rows = prepareRows();
  v.graininess = live.sliderValue1;
  v.grain = live.sliderValue2;
  if (v.grain != speckle) rowsNotLocal();  // every other grain is drawn from the one generator, row after row
  v.contrast = live.sliderValue3;
  const int A = v.graininess;
  v.offsetScale = static_cast<float>(A * double(0.01f));
  v.sharpeningFactor = static_cast<float>(1 + A * double(0.05f));
  v.mappedContrast = mappedContrastFor(v.grain, v.contrast);
  v.pivot = v.grain == speckle ? 75 : 50;
  v.softAmplitude = A / 2;

  const int W = v.rows.width, P = v.rows.planes, L = v.rows.rowBytes;
  // Rank window 1: the minimum of 2 x 2 for speckle (on the value), else
  // rank 4 of 3 x 3 on every channel.
  if (v.grain == speckle) {
    v.rankWindow.configure(1, 1, 2, W, 1);
  } else {
    v.rankWindow.configure(1, 1, 3, W, P);
  }
  v.medianWindow.configure(2, 2, 5, W, P);
  v.meanA.configure(1, 1, 2, W, 1);
  // Mean window B: 2 rows x 1 column for horizontal streaks, else 1 x 2.
  const int meanBRows = v.grain == horizontal ? 2 : 1;
  if (v.grain == horizontal) {
    v.meanB.configure(1, 0, 2, W, 1);
  } else {
    v.meanB.configure(0, 1, 1, W, 1);
  }
  v.colourMean1.configure(4, 4, 9, W, 3);
  v.colourMean2.configure(4, 4, 9, W, 3);
  v.sharpeningWindow.configure(1, 1, 3, W, 1);
  // The colour path waits for the grey path: 2 rows for speckle, else as
  // long as the two grey means take after the two colour means.
  const int delay = v.grain == speckle ? 2 : 7 - meanBRows / 2;
  v.colourDelay.configure(delay, L);
  const int rankRows = v.grain == speckle ? 2 : 3;
  const int meanBBytes = meanBRows * (W + 2 * (meanBRows == 2 ? 0 : 1));
  framework.record->bufferSpace = 4 * L + rankRows * (W + 2) * P + 5 * (W + 4) * P + delay * L + 2 * (W + 2) +
                                  meanBBytes + 2 * 9 * (W + 8) * 3 + 3 * (W + 2);
}

void finishVossin() {
  Vossin& v = vossin;
  for (RowWindow* window : windowsOf(v)) window->release();
  v.colourDelay.release();
  freeRows(4, v.work);
}

// entry i = trunc((2A - 100 + 255 - i) k + 0.5), k = 32767 / 255 in single
// precision, within 0 ... 32767: the chance of a dot on grey i is about
// entry / 32768.
void makeStippleTable(int graininess, std::int32_t* table) {
  constexpr float k = 32767.0f / 255.0f;
  for (int i = 0; i < 256; ++i) {
    const auto entry = static_cast<std::int32_t>((2 * graininess - 100 + 255 - i) * double(k) + 0.5);
    table[i] = entry < 0 ? 0 : entry > 32767 ? 32767 : entry;
  }
}

void startVossin() {
  Vossin& v = vossin;
  bool allocated = allocateRows(v.work, 4, 0, v.rows.width, static_cast<std::int16_t>(v.rows.planes)) == 0;
  for (RowWindow* window : windowsOf(v)) allocated = allocated && window->allocate();
  if (!allocated || !v.colourDelay.allocate()) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeContrastCurve(v.pivot, v.mappedContrast, v.contrastCurve);
  if (v.grain == stippled) makeStippleTable(v.graininess, v.stippleTable);
  if (v.grain == sprinkles) v.sprinkleThreshold = v.graininess * 327;
  if (v.grain == vertical) fillRandom(v.work[3], v.rows.width);
  if (v.grain == speckle) makeScaledTable(v.sharpeningFactor, v.sharpeningTable);
  makeOffsetTable(v.offsetScale, v.offsetTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  v.input.start();
  v.noise.startStage(area.top, area.bottom);
  v.grained.startStage(area.top, area.bottom);
  for (RowWindow* window : windowsOf(v)) window->start(area);
  v.colourDelay.start(area);
}

// The contrast, applied only when the mapped contrast is not 50: to all
// channels of a row keeping hue and saturation, or to a grey row.
void applyContrast(std::uint8_t* row) {
  if (vossin.mappedContrast == 50) return;
  if (vossin.rows.planes == 1) {
    applyTable(row, vossin.rows.width, vossin.contrastCurve);
  } else {
    applyContrastRgb(row, vossin.rows.width, vossin.contrastCurve);
  }
}

void applyGreyContrast(std::uint8_t* row) {
  if (vossin.mappedContrast != 50) applyTable(row, vossin.rows.width, vossin.contrastCurve);
}

// The k-th smallest of each window, per channel of the window's rows.
void rankOf(const RowWindow& window, int side, int k, std::uint8_t* out) {
  if (vossin.rows.planes == 1) {
    rankFilter(side, side, k, vossin.rows.width, out, window.rows());
  } else {
    rankFilterRgb(side, side, k, vossin.rows.width, out, window.rows());
  }
}

void writeRow(const std::uint8_t* row) { writeOutputRow(row, vossin.rows.rowBytes); }

// Regular: every byte moved by its own random offset (row y in call y).
void continueRegular(std::uint8_t* const* work) {
  if (!vossin.input.take(work[0], vossin.rows.rowBytes)) return;
  fillRandom(work[1], vossin.rows.rowBytes);
  addTableOffset(work[0], work[1], vossin.rows.rowBytes, vossin.offsetTable);
  applyContrast(work[0]);
  writeRow(work[0]);
}

// Soft: every byte moved by A / 2 times a sum of twelve draws, centred and
// scaled to about -1 ... 1 (row y in call y).
void continueSoft(std::uint8_t* const* work) {
  if (!vossin.input.take(work[0], vossin.rows.rowBytes)) return;
  const int amplitude = vossin.softAmplitude;
  std::uint8_t* b = work[0];
  for (int i = 0; i < vossin.rows.rowBytes; ++i) {
    int sum = 0;
    for (int n = 0; n < 12; ++n) sum += tessary::rand();
    const int value = b[i] + amplitude * (sum - 196602) / 32767;
    b[i] = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
  applyContrast(work[0]);
  writeRow(work[0]);
}

// Sprinkles: each pixel, with chance A x 327 / 32768, becomes the background
// colour (row y in call y).
void continueSprinkles(std::uint8_t* const* work) {
  if (!vossin.input.take(work[0], vossin.rows.rowBytes)) return;
  const std::uint16_t* background = framework.record->backColour;
  const int W = vossin.rows.width, threshold = vossin.sprinkleThreshold;
  std::uint8_t* b = work[0];
  if (vossin.rows.planes == 1) {
    const auto grey = static_cast<std::uint8_t>(background[0] >> 8);
    for (int x = 0; x < W; ++x) {
      if (tessary::rand() < threshold) b[x] = grey;
    }
  } else {
    for (int x = 0; x < W; ++x) {
      if (tessary::rand() < threshold) fillColour(b + 3 * x, 1, background);
    }
  }
  applyContrast(work[0]);
  writeRow(work[0]);
}

// Clumped and contrasty: noise clumped by a 3 x 3 rank filter offsets the
// image, which a 5 x 5 median then smooths into blobs. Noise row y is drawn
// in call y and filtered in call y + 1, where it meets source row y; output
// row y is written in call y + 3.
void continueClumped(std::uint8_t* const* work) {
  Vossin& v = vossin;
  const int L = v.rows.rowBytes;
  fillRandom(work[1], L);
  v.noise.pass(true);  // also after the last row: the window ignores it there
  const bool noiseReady = v.rankWindow.feed(v.noise, work[1]);
  if (noiseReady) {
    rankOf(v.rankWindow, 3, 4, work[1]);
    v.input.take(work[0], L);
    addTableOffset(work[0], work[1], L, v.offsetTable);
  }
  v.grained.pass(noiseReady);
  if (v.medianWindow.feed(v.grained, work[0])) {
    rankOf(v.medianWindow, 5, 13, work[0]);
    applyContrast(work[0]);
    writeRow(work[0]);
  }
}

// Enlarged: regular grain widened by a 3 x 3 rank filter (row y in call y + 1).
void continueEnlarged(std::uint8_t* const* work) {
  Vossin& v = vossin;
  const int L = v.rows.rowBytes;
  if (v.input.take(work[0], L)) {
    fillRandom(work[1], L);
    addTableOffset(work[0], work[1], L, v.offsetTable);
    applyContrast(work[0]);
  }
  if (v.rankWindow.feed(v.input, work[0])) {
    rankOf(v.rankWindow, 3, 4, work[0]);
    writeRow(work[0]);
  }
}

// Stippled: foreground dots on the background colour, denser where the
// image is dark and as A grows (row y in call y).
void continueStippled(std::uint8_t* const* work) {
  Vossin& v = vossin;
  if (!v.input.take(work[0], v.rows.rowBytes)) return;
  const FilterRecord& record = *framework.record;
  const int W = v.rows.width;
  applyContrast(work[0]);
  std::uint8_t* grey = work[0];
  std::uint8_t* out = work[1];
  if (v.rows.planes == 1) {
    fillBytes(out, W, static_cast<std::uint8_t>(record.backColour[0] >> 8));
    const auto dot = static_cast<std::uint8_t>(record.foreColour[0] >> 8);
    for (int x = 0; x < W; ++x) {
      if (tessary::rand() < v.stippleTable[grey[x]]) out[x] = dot;
    }
  } else {
    greyFromRgb(grey, W);
    fillColour(out, W, record.backColour);
    for (int x = 0; x < W; ++x) {
      if (tessary::rand() < v.stippleTable[grey[x]]) fillColour(out + 3 * x, 1, record.foreColour);
    }
  }
  writeRow(out);
}

// Horizontal and vertical streaks: the grey image grained, given a streak
// per row or per column, and softened; colour images keep the hue and
// saturation of their twice 9 x 9 blurred colours. Output row y in call
// y + 8 (grey: y + 2 horizontal, y + 1 vertical).
void continueStreaks(std::uint8_t* const* work) {
  Vossin& v = vossin;
  const int W = v.rows.width, L = v.rows.rowBytes;
  const bool colour = v.rows.planes == 3, rowStreaks = v.grain == horizontal;
  // Input (row y in call y): the grey row in work 0, the colours in work 2.
  if (v.input.take(work[0], L)) {
    if (colour) {
      std::memcpy(work[2], work[0], static_cast<std::size_t>(L));
      greyFromRgb(work[0], W);
    }
    fillRandom(work[1], W);
    addTableOffset(work[0], work[1], W, v.offsetTable);
    if (rowStreaks) {
      fillBytes(work[1], W, static_cast<std::uint8_t>(tessary::rand() / 128));
      addTableOffset(work[0], work[1], W, v.offsetTable);
    } else {
      addTableOffset(work[0], work[3], W, v.offsetTable);
    }
  }
  // Colours: two 9 x 9 means (row y in call y + 8), in work 1.
  if (colour) {
    if (v.colourMean1.feed(v.input, work[2])) boxMeanRgb(9, 9, W, work[1], v.colourMean1.rows());
    if (v.colourMean2.feed(v.colourMean1, work[1])) boxMeanRgb(9, 9, W, work[1], v.colourMean2.rows());
  }
  // Grey: a 2 x 2 mean (call y + 1), the contrast, then 2 x 1 (call y + 2)
  // or 1 x 2 (call y + 1).
  if (v.meanA.feed(v.input, work[0])) {
    boxMean(2, 2, W, work[0], v.meanA.rows());
    applyGreyContrast(work[0]);
  }
  if (v.meanB.feed(v.meanA, work[0])) {
    boxMean(rowStreaks ? 2 : 1, rowStreaks ? 1 : 2, W, work[0], v.meanB.rows());
    if (!colour) writeRow(work[0]);
  }
  // Colour output (call y + 8): the delayed grey as the blurred colours' value.
  if (colour && v.colourDelay.feed(v.meanB, work[0], work[2]) && v.colourMean2.produced) {
    rgbToHsv(work[1], W);
    putChannel(work[2], work[1], 2, W);
    hsvToRgb(work[1], W);
    writeRow(work[1]);
  }
}

// Speckle: the brightness sharpened by the graininess and then taken to the
// minimum of each 2 x 2, so that fine detail turns into dark specks; colour
// images keep their hue and saturation. Output row y in call y + 2.
void continueSpeckle(std::uint8_t* const* work) {
  Vossin& v = vossin;
  const int W = v.rows.width, L = v.rows.rowBytes;
  const bool colour = v.rows.planes == 3;
  // Input (row y in call y): colours as HSV in work 1, the value in work 0.
  if (v.input.take(work[0], L) && colour) {
    rgbToHsv(work[0], W);
    std::memcpy(work[1], work[0], static_cast<std::size_t>(L));
    takeChannel(work[1], work[0], 2, W);
  }
  // The HSV row again in call y + 2, in work 2.
  if (colour) v.colourDelay.feed(v.input, work[1], work[2]);
  // Sharpening (call y + 1), then the 2 x 2 minimum (call y + 2).
  if (v.sharpeningWindow.feed(v.input, work[0])) {
    tableSharpen(W, 1, framework.record->filterRect, v.sharpeningWindow.readyRow, v.sharpeningTable, work[0],
                 v.sharpeningWindow.rows());
  }
  if (v.rankWindow.feed(v.sharpeningWindow, work[0])) {
    rankFilter(2, 2, 1, W, work[0], v.rankWindow.rows());
    applyGreyContrast(work[0]);
    if (colour) {
      putChannel(work[0], work[2], 2, W);
      hsvToRgb(work[2], W);
      writeRow(work[2]);
    } else {
      writeRow(work[0]);
    }
  }
}

void continueVossin() {
  std::uint8_t* const* work = vossin.work;
  switch (vossin.grain) {
    case regular: continueRegular(work); break;
    case soft: continueSoft(work); break;
    case sprinkles: continueSprinkles(work); break;
    case clumped:
    case contrasty: continueClumped(work); break;
    case enlarged: continueEnlarged(work); break;
    case stippled: continueStippled(work); break;
    case horizontal:
    case vertical: continueStreaks(work); break;
    default: continueSpeckle(work); break;
  }
  endRowStep();
}

}  // namespace

const Effect vossinEffect{effectConstants("vossin"), configureFromConstants, prepareVossin, startVossin, continueVossin,
                          finishVossin};

}  // namespace tessary
