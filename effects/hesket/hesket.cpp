// Hesket: crossing diagonal hatching that keeps the image's colours. A hatch
// pass smears the image along both diagonals with a rank filter, averages the
// two, softens the result with a 2 x 2 mean and sharpens it; with a higher
// Strength the result is hatched again, up to three passes.
#include "effects/hesket/hesket.h"

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/strokes/band_filter.h"
#include "effects/strokes/diagonal_rank.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

constexpr int maxPasses = 3;

// One hatch pass: each stage lags the one before, floor(L/2) + 2 rows in all.
struct HatchPass {
  BandFilter rising, falling;
  RowStage merged;
  RowWindow boxWindow, sharpenWindow;
};

struct Hesket {
  // Controls: Stroke Length L; Sharpness S, sharpening by S / 2; Strength,
  // the number of passes.
  int strokeLength = 0, sharpness = 0, passes = 0;
  RowGeometry rows;

  RowInput input;
  HatchPass pass[maxPasses];  // all three are allocated whatever the Strength
  // 0 the image row (input, then each pass's result), 1 rising strokes /
  // average, 2 falling strokes.
  std::uint8_t* work[3] = {};
  std::uint16_t sharpenTable[1024];
} hesket;

void prepareHesket() {
  hesket.rows = prepareRows();
  hesket.strokeLength = live.sliderValue1;
  hesket.sharpness = live.sliderValue2;
  hesket.passes = live.sliderValue3;

  const int W = hesket.rows.width, P = hesket.rows.planes, B = hesket.rows.rowBytes, L = hesket.strokeLength;
  // Rank floor(L/2) of the L band values: one below the median.
  for (HatchPass& p : hesket.pass) {
    p.rising.configure(L, 1, bandRising, L / 2, W, P);
    p.falling.configure(L, 1, bandFalling, L / 2, W, P);
    p.boxWindow.configure(1, 1, 2, W, P);
    p.sharpenWindow.configure(1, 1, 3, W, P);
  }
  framework.record->bufferSpace = 6 * L * (B + 2 * P * (L / 2)) + 6 * (B + 2 * P) + 18 * P + 12 * B;
}

void finishHesket() {
  for (HatchPass& p : hesket.pass) {
    p.rising.release();
    p.falling.release();
    p.boxWindow.release();
    p.sharpenWindow.release();
  }
  freeRows(3, hesket.work);
}

// The rising rings, the falling rings, the box rings, the sharpening rings,
// then the work rows.
bool allocateHesket() {
  for (HatchPass& p : hesket.pass) {
    if (!p.rising.allocate()) return false;
  }
  for (HatchPass& p : hesket.pass) {
    if (!p.falling.allocate()) return false;
  }
  for (HatchPass& p : hesket.pass) {
    if (!p.boxWindow.allocate()) return false;
  }
  for (HatchPass& p : hesket.pass) {
    if (!p.sharpenWindow.allocate()) return false;
  }
  return allocateRows(hesket.work, 3, 0, hesket.rows.width, static_cast<std::int16_t>(hesket.rows.planes)) == 0;
}

void startHesket() {
  if (!allocateHesket()) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeScaledTable(static_cast<float>(hesket.sharpness) / 2.0f, hesket.sharpenTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  hesket.input.start();
  for (HatchPass& p : hesket.pass) {
    p.rising.start(area);
    p.falling.start(area);
    p.merged.startStage(area.top, area.bottom);
    p.boxWindow.start(area);
    p.sharpenWindow.start(area);
  }
}

// Runs one pass on work row 0 when `before` gives it a row; the pass's
// result replaces work row 0.
void hatch(HatchPass& p, const RowStage& before) {
  const int W = hesket.rows.width, P = hesket.rows.planes;
  std::uint8_t* const* work = hesket.work;
  // Both diagonals (call y + floor(L/2)), averaged into work 1.
  p.rising.feed(before, work[0], work[1]);
  p.falling.feed(before, work[0], work[2]);
  p.merged.pass(p.rising.stage().produced && p.falling.stage().produced);
  if (p.merged.produced) pairAverage(work[2], work[1], hesket.rows.rowBytes);
  // A 2 x 2 mean of rows y and y + 1 (call y + floor(L/2) + 1).
  if (p.boxWindow.feed(p.merged, work[1])) {
    if (P == 1) {
      boxMean(2, 2, W, work[1], p.boxWindow.rows());
    } else {
      boxMeanRgb(2, 2, W, work[1], p.boxWindow.rows());
    }
  }
  // Sharpened into work 0 (call y + floor(L/2) + 2).
  if (p.sharpenWindow.feed(p.boxWindow, work[1])) {
    tableSharpen(W, P, framework.record->filterRect, p.sharpenWindow.readyRow, hesket.sharpenTable, work[0],
                 p.sharpenWindow.rows());
  }
}

// Output row y is written in call y + Strength (floor(L/2) + 2).
void continueHesket() {
  // Input (row y in call y): work 0.
  hesket.input.take(hesket.work[0], hesket.rows.rowBytes);
  // Pass j is fed pass j - 1's result.
  const RowStage* before = &hesket.input;
  for (int j = 0; j < hesket.passes; ++j) {
    hatch(hesket.pass[j], *before);
    before = &hesket.pass[j].sharpenWindow;
  }
  if (before->produced) writeOutputRow(hesket.work[0], hesket.rows.rowBytes);
  endRowStep();
}

}  // namespace

const Effect hesketEffect{effectConstants("hesket"), configureFromConstants, prepareHesket, startHesket,
                          continueHesket, finishHesket};

}  // namespace tessary
