// Dovrak: a two-tone toner print. Wherever the image is locally darker than
// its surroundings, toner is laid down in proportion to how much darker it
// is; everything else stays blank. Grey images print black on white, RGB
// images in the foreground colour on the background colour.
#include "effects/dovrak/dovrak.h"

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

struct Dovrak {
  // Controls: Detail D sizes the surroundings, Darkness K scales the toner.
  int detail = 0, darkness = 0;
  // Derived: blur window side b = 2D + 1; the fine path's delay a = 2D - 1.
  int blurSide = 0, fineLag = 0;
  RowGeometry rows;

  RowInput input;
  RowWindow fineWindow, blurWindow1, blurWindow2;
  RowDelay fineDelay;
  // 0 grey input, 1 fine mean, 2 toner mask / grey output, 3 blur / RGB output.
  std::uint8_t* work[4] = {};
  std::uint8_t tonerTable[256], inverseTable[256];
} dovrak;

void prepareDovrak() {
  dovrak.rows = prepareRows();
  dovrak.detail = live.sliderValue1;
  dovrak.darkness = live.sliderValue2;
  dovrak.blurSide = 2 * dovrak.detail + 1;
  dovrak.fineLag = 2 * dovrak.detail - 1;

  const int W = dovrak.rows.width, D = dovrak.detail, b = dovrak.blurSide;
  dovrak.fineWindow.configure(1, 1, 3, W, 1);
  dovrak.blurWindow1.configure(D, D, b, W, 1);
  dovrak.blurWindow2.configure(D, D, b, W, 1);
  dovrak.fineDelay.configure(dovrak.fineLag, W);
  const int L = dovrak.rows.rowBytes;
  framework.record->bufferSpace = (W + 3) * 3 + (W + b) * b + (W + b) * b + W * dovrak.fineLag + 4 * L;
}

void finishDovrak() {
  dovrak.fineWindow.release();
  dovrak.blurWindow1.release();
  dovrak.blurWindow2.release();
  dovrak.fineDelay.release();
  freeRows(4, dovrak.work);
}

void startDovrak() {
  const bool allocated = dovrak.fineWindow.allocate() && dovrak.blurWindow1.allocate() &&
                         dovrak.blurWindow2.allocate() && dovrak.fineDelay.allocate() &&
                         allocateRows(dovrak.work, 4, 0, dovrak.rows.width,
                                      static_cast<std::int16_t>(dovrak.rows.planes)) == 0;
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeGainTable(static_cast<float>(dovrak.darkness), dovrak.tonerTable);
  makeInverseTable(dovrak.inverseTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  dovrak.input.start();
  dovrak.fineWindow.start(area);
  dovrak.blurWindow1.start(area);
  dovrak.blurWindow2.start(area);
  dovrak.fineDelay.start(area);
}

// Both paths lag the input by 2D rows: fine row y and blurred row y are
// ready in call y + 2D, so the output trails the input by 2D rows.
void continueDovrak() {
  const int W = dovrak.rows.width, b = dovrak.blurSide;
  std::uint8_t* const* work = dovrak.work;
  // Input (row y in call y): work 0, reduced to grey.
  if (dovrak.input.take(work[0], dovrak.rows.rowBytes)) reduceToGrey(work[0], W, dovrak.rows.planes);
  // Fine path: 3 x 3 mean (row y in call y + 1), delayed 2D - 1 rows into work 2.
  if (dovrak.fineWindow.feed(dovrak.input, work[0])) boxMean(3, 3, W, work[1], dovrak.fineWindow.rows());
  dovrak.fineDelay.feed(dovrak.fineWindow, work[1], work[2]);
  // Blur path: a b x b mean (row y in call y + D), then another (call y + 2D).
  if (dovrak.blurWindow1.feed(dovrak.input, work[0])) boxMean(b, b, W, work[3], dovrak.blurWindow1.rows());
  if (dovrak.blurWindow2.feed(dovrak.blurWindow1, work[3])) boxMean(b, b, W, work[3], dovrak.blurWindow2.rows());
  // Toner: how much darker the fine picture is than its surroundings, scaled.
  if (dovrak.fineDelay.produced && dovrak.blurWindow2.produced) {
    subtractClamped(work[3], work[2], W);
    applyTable(work[2], W, dovrak.tonerTable);
    if (dovrak.rows.planes == 1) {
      applyTable(work[2], W, dovrak.inverseTable);
      writeOutputRow(work[2], dovrak.rows.rowBytes);
    } else {
      const FilterRecord& record = *framework.record;
      blendTwoTone(work[2], record.foreColour, record.backColour, work[1], work[3], W);
      writeOutputRow(work[3], dovrak.rows.rowBytes);
    }
  }
  endRowStep();
}

}  // namespace

const Effect dovrakEffect{effectConstants("dovrak"), configureFromConstants, prepareDovrak, startDovrak, continueDovrak,
                          finishDovrak};

}  // namespace tessary
