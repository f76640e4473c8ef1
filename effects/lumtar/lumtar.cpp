// Lumtar: slanted hand-drawn strokes on plain paper. Detail darker than its
// neighbourhood becomes a stroke-strength map, smeared along the rising
// diagonal into strokes; where a stroke is strong the image's own colour
// shows, elsewhere the paper. The result is softened, stroked again along
// both diagonals and sharpened.
#include "effects/lumtar/lumtar.h"

#include <cstring>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/strokes/band_filter.h"
#include "effects/strokes/diagonal_rank.h"
#include "imageops/blend.h"
#include "imageops/colour.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

// Stroke gain by Stroke Pressure 0 ... 15.
constexpr float pressureGains[16] = {0, 5, 10, 15, 20, 25, 35, 45, 65, 85, 105, 125, 145, 165, 185, 205};

struct Lumtar {
  // Controls: Pencil Width w sizes the neighbourhood dark detail is measured
  // against; Stroke Pressure picks the stroke gain; Paper Brightness b.
  int pencilWidth = 0, pressure = 0, paperBrightness = 0;
  // Derived: blur side s = 2w + 1; paper value g = trunc(b x 5.1).
  int blurSide = 0, paperValue = 0;
  RowGeometry rows;

  RowInput input;
  BandFilter strokeForming, risingStrokes, fallingStrokes;
  RowWindow blurWindow, smoothWindow, sharpenWindow;
  RowDelay greyDelay, colourDelay;
  RowStage detail, composed, merged;
  // 0 grey input / blurred grey, 1 delayed grey / stroke map, 2 delayed
  // colour, 3 composed row / output, 4 rising strokes, 5 input copy, 6 paper.
  std::uint8_t* work[7] = {};
  std::uint8_t gainTable[256];
  std::uint16_t sharpenTable[1024];
} lumtar;

void prepareLumtar() {
  lumtar.rows = prepareRows();
  lumtar.pencilWidth = live.sliderValue1;
  lumtar.pressure = live.sliderValue2;
  lumtar.paperBrightness = live.sliderValue3;
  lumtar.blurSide = 2 * lumtar.pencilWidth + 1;
  lumtar.paperValue = static_cast<int>(static_cast<double>(5.1f) * lumtar.paperBrightness);

  const int W = lumtar.rows.width, P = lumtar.rows.planes, B = lumtar.rows.rowBytes;
  const int w = lumtar.pencilWidth, s = lumtar.blurSide;
  lumtar.strokeForming.configure(9, 3, bandRising, 20, W, 1);
  lumtar.risingStrokes.configure(15, 2, bandRising, 16, W, P);
  lumtar.fallingStrokes.configure(15, 2, bandFalling, 16, W, P);
  lumtar.blurWindow.configure(w, w, s, W, 1);
  lumtar.smoothWindow.configure(1, 1, 3, W, P);
  lumtar.greyDelay.configure(w, W);
  lumtar.colourDelay.configure(w + 4, B);
  lumtar.sharpenWindow.configure(1, 1, 3, W, P);
  framework.record->bufferSpace =
      9 * (W + 10) + 30 * (B + 16) + s * (W + s) + 3 * (B + 3) + (w + 14) * B + 6 * P + w * W;
}

void finishLumtar() {
  lumtar.strokeForming.release();
  lumtar.risingStrokes.release();
  lumtar.fallingStrokes.release();
  lumtar.blurWindow.release();
  lumtar.smoothWindow.release();
  lumtar.greyDelay.release();
  lumtar.colourDelay.release();
  lumtar.sharpenWindow.release();
  freeRows(7, lumtar.work);
}

// The paper: grey g, or the background colour's hue and saturation at value g.
void makePaper(std::uint8_t* paper, std::uint8_t* scratch) {
  const int W = lumtar.rows.width;
  const auto g = static_cast<std::uint8_t>(lumtar.paperValue);
  if (lumtar.rows.planes == 1) {
    fillBytes(paper, W, g);
    return;
  }
  fillColour(paper, W, framework.record->backColour);
  rgbToHsv(paper, W);
  fillBytes(scratch, W, g);
  putChannel(scratch, paper, 2, W);
  hsvToRgb(paper, W);
}

void startLumtar() {
  const bool allocated = lumtar.strokeForming.allocate() && lumtar.risingStrokes.allocate() &&
                         lumtar.fallingStrokes.allocate() && lumtar.blurWindow.allocate() &&
                         lumtar.smoothWindow.allocate() && lumtar.greyDelay.allocate() &&
                         lumtar.colourDelay.allocate() && lumtar.sharpenWindow.allocate() &&
                         allocateRows(lumtar.work, 7, 0, lumtar.rows.width,
                                      static_cast<std::int16_t>(lumtar.rows.planes)) == 0;
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeGainTable(pressureGains[lumtar.pressure], lumtar.gainTable);
  makeScaledTable(2.0f, lumtar.sharpenTable);
  makePaper(lumtar.work[6], lumtar.work[0]);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  lumtar.input.start();
  lumtar.greyDelay.start(area);
  lumtar.colourDelay.start(area);
  lumtar.blurWindow.start(area);
  lumtar.detail.startStage(area.top, area.bottom);
  lumtar.strokeForming.start(area);
  lumtar.composed.startStage(area.top, area.bottom);
  lumtar.smoothWindow.start(area);
  lumtar.risingStrokes.start(area);
  lumtar.fallingStrokes.start(area);
  lumtar.merged.startStage(area.top, area.bottom);
  lumtar.sharpenWindow.start(area);
}

// Output row y is written in call y + w + 13.
void continueLumtar() {
  const int W = lumtar.rows.width, s = lumtar.blurSide, B = lumtar.rows.rowBytes;
  const bool grey = lumtar.rows.planes == 1;
  std::uint8_t* const* work = lumtar.work;
  // Input (row y in call y): work 5, and its grey in work 0.
  if (lumtar.input.take(work[5], B)) {
    std::memcpy(work[0], work[5], static_cast<std::size_t>(B));
    reduceToGrey(work[0], W, lumtar.rows.planes);
  }
  // Grey delayed w rows into work 1; colour delayed w + 4 rows into work 2.
  lumtar.greyDelay.feed(lumtar.input, work[0], work[1]);
  lumtar.colourDelay.feed(lumtar.input, work[5], work[2]);
  // Blur: an s x s mean of the grey (call y + w), in work 0.
  if (lumtar.blurWindow.feed(lumtar.input, work[0])) boxMean(s, s, W, work[0], lumtar.blurWindow.rows());
  // Detail (call y + w): how much darker than its blur, through the gain.
  lumtar.detail.pass(lumtar.greyDelay.produced && lumtar.blurWindow.produced);
  if (lumtar.detail.produced) {
    subtractClamped(work[0], work[1], W);
    applyTable(work[1], W, lumtar.gainTable);
  }
  // Stroke map (call y + w + 4): the detail smeared along the rising diagonal.
  lumtar.strokeForming.feed(lumtar.detail, work[1], work[1]);
  // Composed (call y + w + 4): the image's colour over the paper where stroked.
  lumtar.composed.pass(lumtar.colourDelay.produced && lumtar.strokeForming.stage().produced);
  if (lumtar.composed.produced) {
    std::memcpy(work[3], work[6], static_cast<std::size_t>(B));
    if (grey) {
      blendGreyByMask(work[2], work[1], work[3], W);
    } else {
      blendRgbByMask(work[2], work[1], work[3], W);
    }
  }
  // Softened by a 3 x 3 mean (call y + w + 5).
  if (lumtar.smoothWindow.feed(lumtar.composed, work[3])) {
    if (grey) {
      boxMean(3, 3, W, work[3], lumtar.smoothWindow.rows());
    } else {
      boxMeanRgb(3, 3, W, work[3], lumtar.smoothWindow.rows());
    }
  }
  // Stroked along both diagonals (call y + w + 12) and the two averaged.
  lumtar.risingStrokes.feed(lumtar.smoothWindow, work[3], work[4]);
  lumtar.fallingStrokes.feed(lumtar.smoothWindow, work[3], work[3]);
  lumtar.merged.pass(lumtar.risingStrokes.stage().produced && lumtar.fallingStrokes.stage().produced);
  if (lumtar.merged.produced) pairAverage(work[4], work[3], B);
  // Sharpened (call y + w + 13): 9c - 2(up + down + left + right), clamped.
  if (lumtar.sharpenWindow.feed(lumtar.merged, work[3])) {
    tableSharpen(W, lumtar.rows.planes, framework.record->filterRect, lumtar.sharpenWindow.readyRow,
                 lumtar.sharpenTable, work[3], lumtar.sharpenWindow.rows());
    writeOutputRow(work[3], B);
  }
  endRowStep();
}

}  // namespace

const Effect lumtarEffect{effectConstants("lumtar"), configureFromConstants, prepareLumtar, startLumtar,
                          continueLumtar, finishLumtar};

}  // namespace tessary
