// Zarrow: diagonal strokes whose direction follows brightness. The image is
// stroked once along each diagonal; light areas take the falling strokes,
// dark areas the rising ones, with a soft change between them where a
// blurred brightness threshold mixes the two. The mixture is sharpened.
#include "effects/zarrow/zarrow.h"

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
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

struct Zarrow {
  // Controls: Direction Balance sets the brightness threshold T, Stroke
  // Length the band length L, Sharpness the sharpening amount S x 0.25.
  int balance = 0, strokeLength = 0, sharpness = 0;
  // Derived: T = trunc(balance x 2.55); both bands L x 2 at rank L (the
  // lower median); the mask waits floor(L/2) - 1 rows for the strokes.
  int threshold = 0;
  int maskLag = 0;
  RowGeometry rows;

  RowInput input;
  BandFilter rising, falling;
  RowWindow maskWindow, sharpenWindow;
  RowDelay maskDelay;
  RowStage mixture;  // the two stroke directions mixed by the mask
  // 0 input, 1 rising strokes / mixture, 2 falling strokes / sharpened,
  // 3 brightness / blurred mask, 4 delayed mask.
  std::uint8_t* work[5] = {};
  std::uint8_t thresholdTable[256];
  std::uint16_t sharpenTable[1024];
} zarrow;

constexpr int bandWidth = 2;

void prepareZarrow() {
  zarrow.rows = prepareRows();
  zarrow.balance = live.sliderValue1;
  zarrow.strokeLength = live.sliderValue2;
  zarrow.sharpness = live.sliderValue3;
  zarrow.threshold = static_cast<int>(double{2.55f} * zarrow.balance);
  const int L = zarrow.strokeLength;
  zarrow.maskLag = L / 2 - 1;

  const int W = zarrow.rows.width, P = zarrow.rows.planes, B = zarrow.rows.rowBytes;
  zarrow.rising.configure(L, bandWidth, bandRising, L, W, P);
  zarrow.falling.configure(L, bandWidth, bandFalling, L, W, P);
  zarrow.maskWindow.configure(1, 1, 3, W, 1);
  zarrow.maskDelay.configure(zarrow.maskLag, W);
  zarrow.sharpenWindow.configure(1, 1, 3, W, P);
  framework.record->bufferSpace =
      2 * L * (B + 2 * P * (L / 2 + 1)) + 3 * (W + 3) + W * zarrow.maskLag + 8 * B + 6 * P;
}

void finishZarrow() {
  zarrow.rising.release();
  zarrow.falling.release();
  zarrow.maskWindow.release();
  zarrow.maskDelay.release();
  zarrow.sharpenWindow.release();
  freeRows(5, zarrow.work);
}

void startZarrow() {
  const bool allocated = zarrow.rising.allocate() && zarrow.falling.allocate() &&
                         zarrow.maskWindow.allocate() && zarrow.maskDelay.allocate() &&
                         zarrow.sharpenWindow.allocate() &&
                         allocateRows(zarrow.work, 5, 0, zarrow.rows.width,
                                      static_cast<std::int16_t>(zarrow.rows.planes)) == 0;
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeThresholdTable(zarrow.threshold, zarrow.thresholdTable);
  makeScaledTable(static_cast<float>(zarrow.sharpness) * 0.25f, zarrow.sharpenTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  zarrow.input.start();
  zarrow.rising.start(area);
  zarrow.falling.start(area);
  zarrow.maskWindow.start(area);
  zarrow.maskDelay.start(area);
  zarrow.mixture.startStage(area.top, area.bottom);
  zarrow.sharpenWindow.start(area);
}

// Output row y is written in call y + floor(L/2) + 1.
void continueZarrow() {
  const int W = zarrow.rows.width, P = zarrow.rows.planes;
  const Rect16& area = framework.record->filterRect;
  std::uint8_t* const* work = zarrow.work;
  // Input (row y in call y): work 0; its brightness, thresholded, in work 3.
  if (zarrow.input.take(work[0], zarrow.rows.rowBytes)) {
    std::memcpy(work[3], work[0], static_cast<std::size_t>(zarrow.rows.rowBytes));
    reduceToGrey(work[3], W, P);
    applyTable(work[3], W, zarrow.thresholdTable);
  }
  // Strokes along both diagonals (call y + floor(L/2)): work 1 and work 2.
  zarrow.rising.feed(zarrow.input, work[0], work[1]);
  zarrow.falling.feed(zarrow.input, work[0], work[2]);
  // The mask: a 3 x 3 mean of the threshold (call y + 1), delayed
  // floor(L/2) - 1 rows into work 4 to meet the strokes.
  if (zarrow.maskWindow.feed(zarrow.input, work[3])) boxMean(3, 3, W, work[3], zarrow.maskWindow.rows());
  zarrow.maskDelay.feed(zarrow.maskWindow, work[3], work[4]);
  // Mixture (call y + floor(L/2)): light towards the falling strokes, in work 1.
  zarrow.mixture.pass(zarrow.rising.stage().produced && zarrow.falling.stage().produced &&
                      zarrow.maskDelay.produced);
  if (zarrow.mixture.produced) {
    if (P == 1) {
      blendGreyByMask(work[2], work[4], work[1], W);
    } else {
      blendRgbByMask(work[2], work[4], work[1], W);
    }
  }
  // Sharpened (call y + floor(L/2) + 1) into work 2, and out.
  if (zarrow.sharpenWindow.feed(zarrow.mixture, work[1])) {
    tableSharpen(W, P, area, zarrow.sharpenWindow.readyRow, zarrow.sharpenTable, work[2], zarrow.sharpenWindow.rows());
    writeOutputRow(work[2], zarrow.rows.rowBytes);
  }
  endRowStep();
}

}  // namespace

const Effect zarrowEffect{effectConstants("zarrow"), configureFromConstants, prepareZarrow, startZarrow, continueZarrow,
                          finishZarrow};

}  // namespace tessary
