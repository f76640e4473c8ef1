// Ostrum: the image as a low relief lit from one of eight sides. The
// blurred brightness's slope at every pixel becomes a place on a ramp of
// light (flat places keep their own position, so they take a smooth ramp
// across the picture); the smoothed places are lit from the chosen side.
// Grey images take that brightness; RGB images run from the foreground
// colour (dark) to the background colour (light).
#include "effects/ostrum/ostrum.h"

#include <algorithm>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/ostrum/pair_mean.h"
#include "effects/ostrum/phase_pairs.h"
#include "effects/ostrum/phase_table.h"
#include "imageops/blend.h"
#include "imageops/colour.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

constexpr int pairBytes = 4;  // u and v, 16 bits each

struct Ostrum {
  // Controls: Detail sets the blur side a = 16 - Detail, Light Position the
  // side the light comes from, Smoothness the side s of the pair smoothing.
  int detail = 0, lightPosition = 0, smoothness = 0;
  // Derived: the blur side, the direction of the light ramp, the ramp's
  // lengths Nx and Ny and its origin, the top left of the whole area.
  int blurSide = 0, direction = 0;
  int rampWidth = 0, rampHeight = 0;
  int originLeft = 0, originTop = 0;
  RowGeometry rows;

  RowInput input;
  RowWindow blurWindow1, blurWindow2, slopeWindow, smoothWindow1, smoothWindow2;
  // 0 grey input / brightness / mask, 1 foreground, 2 RGB output.
  std::uint8_t* work[3] = {};
  std::uint8_t* pairRow = nullptr;
  std::int16_t phaseX[phaseTableEntries], phaseY[phaseTableEntries];
  std::uint8_t inverseTable[256];
} ostrum;

std::uint16_t* pairsOf(std::uint8_t* row) { return reinterpret_cast<std::uint16_t*>(row); }

void prepareOstrum() {
  ostrum.rows = prepareRows();
  rowsNotLocal();  // the light ramp runs from the area's top over its height
  ostrum.detail = live.sliderValue1;
  ostrum.lightPosition = live.sliderValue2;
  ostrum.smoothness = live.sliderValue3;
  ostrum.blurSide = 16 - ostrum.detail;
  ostrum.direction = (ostrum.lightPosition + 4) % 8;
  ostrum.rampWidth = std::max(framework.filterWidth, 256);
  ostrum.rampHeight = std::max(framework.filterHeight, 256);
  // A preview keeps the whole area's origin, so it shows its part of the ramp.
  if (!framework.previewRun) {
    ostrum.originLeft = framework.record->filterRect.left;
    ostrum.originTop = framework.record->filterRect.top;
  }

  const int W = ostrum.rows.width, a = ostrum.blurSide, s = ostrum.smoothness;
  ostrum.blurWindow1.configure(a / 2, a / 2, a, W, 1);
  ostrum.blurWindow2.configure(a / 2, a / 2, a, W, 1);
  ostrum.slopeWindow.configure(1, 1, 2, W, 1);  // the output row and the row below
  ostrum.smoothWindow1.configure(s / 2, s / 2, s, W, pairBytes);
  ostrum.smoothWindow2.configure(s / 2, s / 2, s, W, pairBytes);
  framework.record->bufferSpace = 3 * ostrum.rows.rowBytes + pairBytes * W + 2 * a * (W + 2 * (a / 2)) +
                                  2 * (W + 2) + 2 * s * (W + 2 * (s / 2)) * pairBytes;
}

void finishOstrum() {
  ostrum.blurWindow1.release();
  ostrum.blurWindow2.release();
  ostrum.slopeWindow.release();
  ostrum.smoothWindow1.release();
  ostrum.smoothWindow2.release();
  freeRows(3, ostrum.work);
  freeRows(1, &ostrum.pairRow);
}

void startOstrum() {
  const int W = ostrum.rows.width;
  const bool allocated = allocateRows(ostrum.work, 3, 0, W, static_cast<std::int16_t>(ostrum.rows.planes)) == 0 &&
                         allocateRows(&ostrum.pairRow, 1, 0, W, pairBytes) == 0 && ostrum.blurWindow1.allocate() &&
                         ostrum.blurWindow2.allocate() && ostrum.slopeWindow.allocate() &&
                         ostrum.smoothWindow1.allocate() && ostrum.smoothWindow2.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeInverseTable(ostrum.inverseTable);
  makePhaseTable(ostrum.rampWidth, ostrum.phaseX);
  makePhaseTable(ostrum.rampHeight, ostrum.phaseY);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  ostrum.input.start();
  ostrum.blurWindow1.start(area);
  ostrum.blurWindow2.start(area);
  ostrum.slopeWindow.start(area);
  ostrum.smoothWindow1.start(area);
  ostrum.smoothWindow2.start(area);
}

// The phase pairs of the slope window's row, y counted from the origin. The
// ring holds the image rows by their place in the area being filtered, so a
// preview takes the same row below as the whole image does.
void slopeToPairs() {
  const std::int32_t row = ostrum.slopeWindow.readyRow - 1;
  const int y = row - ostrum.originTop;
  const std::uint8_t* below = ostrum.slopeWindow.row(row + 1);
  const std::uint8_t* at = ostrum.slopeWindow.row(row);
  const int column = framework.record->filterRect.left - ostrum.originLeft;
  phasePairs(below, at, ostrum.rows.width, column, y, ostrum.phaseX, ostrum.phaseY, pairsOf(ostrum.pairRow));
}

// Output row y is written in call y + 2 (a / 2) + 1 + 2 (s / 2).
void continueOstrum() {
  if (checkAbort()) {
    framework.runResult = resultStop;
    return;
  }
  const int W = ostrum.rows.width, a = ostrum.blurSide, s = ostrum.smoothness;
  std::uint8_t* const* work = ostrum.work;
  // Input (row y in call y): work 0, reduced to grey.
  if (ostrum.input.take(work[0], ostrum.rows.rowBytes)) reduceToGrey(work[0], W, ostrum.rows.planes);
  // Two a x a means (row y in call y + 2 (a / 2)).
  if (ostrum.blurWindow1.feed(ostrum.input, work[0])) boxMean(a, a, W, work[0], ostrum.blurWindow1.rows());
  if (ostrum.blurWindow2.feed(ostrum.blurWindow1, work[0])) boxMean(a, a, W, work[0], ostrum.blurWindow2.rows());
  // Slopes to phase pairs (one call later), in the pair row.
  if (ostrum.slopeWindow.feed(ostrum.blurWindow2, work[0])) slopeToPairs();
  // Two s x s means of the pairs (s / 2 calls later each).
  if (ostrum.smoothWindow1.feed(ostrum.slopeWindow, ostrum.pairRow)) {
    pairMean(s, s, W, pairsOf(ostrum.pairRow), ostrum.smoothWindow1.rows());
  }
  if (ostrum.smoothWindow2.feed(ostrum.smoothWindow1, ostrum.pairRow)) {
    pairMean(s, s, W, pairsOf(ostrum.pairRow), ostrum.smoothWindow2.rows());
    // Output: the pairs lit from the chosen side.
    brightnessOfPairs(pairsOf(ostrum.pairRow), W, ostrum.direction, ostrum.rampWidth - 1, ostrum.rampHeight - 1,
                      work[0]);
    if (ostrum.rows.planes == 1) {
      writeOutputRow(work[0], ostrum.rows.rowBytes);
    } else {
      applyTable(work[0], W, ostrum.inverseTable);
      const FilterRecord& record = *framework.record;
      blendTwoTone(work[0], record.foreColour, record.backColour, work[1], work[2], W);
      writeOutputRow(work[2], ostrum.rows.rowBytes);
    }
  }
}

}  // namespace

const Effect ostrumEffect{effectConstants("ostrum"), configureFromConstants, prepareOstrum, startOstrum, continueOstrum,
                          finishOstrum};

}  // namespace tessary
