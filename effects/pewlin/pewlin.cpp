// Pewlin: a two-tone print with soft, rounded shapes, as if printed from an
// inked block. A local-contrast map is thresholded at the Light/Dark Balance,
// its dark regions widened a little, then blurred by the Smoothness and
// re-sharpened through two steep tables into smooth anti-aliased contours.
// Grey images print black on white, RGB images in the foreground colour on
// the background colour.
#include "effects/pewlin/pewlin.h"

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "imageops/blend.h"
#include "imageops/colour.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

struct Pewlin {
  // Controls: Light/Dark Balance B sets the threshold t; Smoothness S is the
  // side of the smoothing windows (even sides reach one row and column
  // further below and left).
  int balance = 0, smoothness = 0;
  int threshold = 0;  // t
  RowGeometry rows;

  RowInput input;
  RowDelay greyDelay;
  RowWindow meanA, meanB, rankWindow, smoothWindow1, smoothWindow2;
  RowStage map;  // the thresholded contrast map
  // 0 grey input / means / filtered map / output, 1 delayed grey / map, 2 RGB output.
  std::uint8_t* work[3] = {};
  std::uint8_t thresholdTable[256], contrast8[256], contrast3[256], shoulderTable[256], inverseTable[256];
} pewlin;

// The map's threshold: below it a pixel is dark.
int thresholdFor(int balance) {
  if (balance <= 1) return balance;
  if (balance <= 11) return 5 * balance - 5;
  if (balance <= 46) return 2 * balance + 28;
  static constexpr int top[] = {125, 150, 200, 255};  // balance 47 ... 50
  return top[balance - 47];
}

void preparePewlin() {
  pewlin.rows = prepareRows();
  pewlin.balance = live.sliderValue1;
  pewlin.smoothness = live.sliderValue2;
  pewlin.threshold = thresholdFor(pewlin.balance);

  const int W = pewlin.rows.width, S = pewlin.smoothness;
  pewlin.greyDelay.configure(10, W);
  pewlin.meanA.configure(5, 5, 11, W, 1);
  pewlin.meanB.configure(5, 5, 11, W, 1);
  pewlin.rankWindow.configure(2, 2, 5, W, 1);
  pewlin.smoothWindow1.configure(S / 2, S / 2, S, W, 1);
  pewlin.smoothWindow2.configure(S / 2, S / 2, S, W, 1);
  framework.record->bufferSpace =
      2 * (W + 11) * 11 + 2 * (W + S) * S + (W + 5) * 5 + 10 * W + 3 * pewlin.rows.rowBytes;
}

void finishPewlin() {
  pewlin.meanA.release();
  pewlin.meanB.release();
  pewlin.smoothWindow1.release();
  pewlin.smoothWindow2.release();
  pewlin.rankWindow.release();
  pewlin.greyDelay.release();
  freeRows(3, pewlin.work);
}

void startPewlin() {
  const bool allocated = pewlin.meanA.allocate() && pewlin.meanB.allocate() && pewlin.smoothWindow1.allocate() &&
                         pewlin.smoothWindow2.allocate() && pewlin.rankWindow.allocate() &&
                         pewlin.greyDelay.allocate() &&
                         allocateRows(pewlin.work, 3, 0, pewlin.rows.width,
                                      static_cast<std::int16_t>(pewlin.rows.planes)) == 0;
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeThresholdTable(pewlin.threshold, pewlin.thresholdTable);
  makeGainTable(8.0f, pewlin.contrast8);
  makeGainTable(3.0f, pewlin.contrast3);
  makeShadowGainTable(8.0f, pewlin.shoulderTable);
  makeInverseTable(pewlin.inverseTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  pewlin.input.start();
  pewlin.greyDelay.start(area);
  pewlin.meanA.start(area);
  pewlin.meanB.start(area);
  pewlin.map.startStage(area.top, area.bottom);
  pewlin.rankWindow.start(area);
  pewlin.smoothWindow1.start(area);
  pewlin.smoothWindow2.start(area);
}

// Output row y is written in call y + 12 + 2 (S / 2).
void continuePewlin() {
  const int W = pewlin.rows.width, S = pewlin.smoothness;
  std::uint8_t* const* work = pewlin.work;
  // Input (row y in call y): work 0, reduced to grey.
  if (pewlin.input.take(work[0], pewlin.rows.rowBytes)) reduceToGrey(work[0], W, pewlin.rows.planes);
  // Grey delay: row y again in call y + 10, in work 1.
  pewlin.greyDelay.feed(pewlin.input, work[0], work[1]);
  // Two 11 x 11 means of the grey image (row y in call y + 10), in work 0.
  if (pewlin.meanA.feed(pewlin.input, work[0])) boxMean(11, 11, W, work[0], pewlin.meanA.rows());
  if (pewlin.meanB.feed(pewlin.meanA, work[0])) boxMean(11, 11, W, work[0], pewlin.meanB.rows());
  // Map (call y + 10): the blur less eight times how much darker the pixel
  // is than its blur, light from the threshold on, in work 1.
  pewlin.map.pass(pewlin.meanB.produced && pewlin.greyDelay.produced);
  if (pewlin.map.produced) {
    subtractClamped(work[0], work[1], W);
    applyTable(work[1], W, pewlin.contrast8);
    subtractClamped(work[0], work[1], W);
    applyTable(work[1], W, pewlin.thresholdTable);
  }
  // Rank (call y + 12): light only where at most 4 of the 25 neighbours are dark.
  if (pewlin.rankWindow.feed(pewlin.map, work[1])) rankFilter(5, 5, 5, W, work[0], pewlin.rankWindow.rows());
  // Smoothing: two S x S means (call y + 12 + 2 (S / 2)).
  if (pewlin.smoothWindow1.feed(pewlin.rankWindow, work[0])) boxMean(S, S, W, work[0], pewlin.smoothWindow1.rows());
  if (pewlin.smoothWindow2.feed(pewlin.smoothWindow1, work[0])) {
    boxMean(S, S, W, work[0], pewlin.smoothWindow2.rows());
    // Output: the blur re-sharpened into steep contours (dark below 75,
    // light from 85).
    applyTable(work[0], W, pewlin.contrast3);
    applyTable(work[0], W, pewlin.shoulderTable);
    if (pewlin.rows.planes == 1) {
      writeOutputRow(work[0], pewlin.rows.rowBytes);
    } else {
      applyTable(work[0], W, pewlin.inverseTable);
      const FilterRecord& record = *framework.record;
      blendTwoTone(work[0], record.foreColour, record.backColour, work[1], work[2], W);
      writeOutputRow(work[2], pewlin.rows.rowBytes);
    }
  }
  endRowStep();
}

}  // namespace

const Effect pewlinEffect{effectConstants("pewlin"), configureFromConstants, preparePewlin, startPewlin, continuePewlin,
                          finishPewlin};

}  // namespace tessary
