// Nimbrel turns an image into bright contour lines on black: it smooths the
// image with a median, replaces every value by the spread between the
// largest and smallest value around it, and amplifies that spread. Each
// colour channel is treated on its own, so contours keep their colours.
#include "effects/nimbrel/nimbrel.h"

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "imageops/range_filters.h"
#include "imageops/rank_filters_rgb.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

struct Nimbrel {
  // Controls: Edge Width w, Edge Brightness b, Smoothness s.
  int edgeWidth = 0, edgeBrightness = 0, smoothness = 0;
  // Derived: the spread window side c = w + 1, the median's rank, the
  // spread's gain b x 0.5.
  int spreadSide = 0, medianRank = 0;
  float gain = 0;
  RowGeometry rows;

  RowInput input;
  RowWindow medianWindow, spreadWindow;
  std::uint8_t* work[1] = {};  // source, smoothed, then spread
  std::uint8_t gainTable[256];
} nimbrel;

void prepareNimbrel() {
  Nimbrel& n = nimbrel;
  n.rows = prepareRows();
  n.edgeWidth = live.sliderValue1;
  n.edgeBrightness = live.sliderValue2;
  n.smoothness = live.sliderValue3;
  n.spreadSide = n.edgeWidth + 1;
  n.medianRank = (n.smoothness * n.smoothness + 1) / 2;
  n.gain = static_cast<float>(n.edgeBrightness) * 0.5f;

  const int W = n.rows.width, P = n.rows.planes, s = n.smoothness, c = n.spreadSide;
  n.medianWindow.configure(s / 2, s / 2, s, W, P);
  n.spreadWindow.configure(c / 2, c / 2, c, W, P);
  framework.record->bufferSpace = n.rows.rowBytes + s * (W + 2 * (s / 2)) * P + c * (W + 2 * (c / 2)) * P;
}

void finishNimbrel() {
  nimbrel.medianWindow.release();
  nimbrel.spreadWindow.release();
  freeRows(1, nimbrel.work);
}

void startNimbrel() {
  Nimbrel& n = nimbrel;
  const bool allocated = allocateRows(n.work, 1, 0, n.rows.width, static_cast<std::int16_t>(n.rows.planes)) == 0 &&
                         n.medianWindow.allocate() && n.spreadWindow.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeGainTable(n.gain, n.gainTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  n.input.start();
  n.medianWindow.start(area);
  n.spreadWindow.start(area);
}

// Output row y is written in call y + s / 2 + c / 2.
void continueNimbrel() {
  Nimbrel& n = nimbrel;
  const int W = n.rows.width, s = n.smoothness, c = n.spreadSide;
  const bool colour = n.rows.planes == 3;
  std::uint8_t* row = n.work[0];
  // Input (row y in call y).
  n.input.take(row, n.rows.rowBytes);
  // Median of each channel (call y + s / 2).
  if (n.medianWindow.feed(n.input, row)) {
    if (colour) {
      rankFilterRgb(s, s, n.medianRank, W, row, n.medianWindow.rows());
    } else {
      rankFilter(s, s, n.medianRank, W, row, n.medianWindow.rows());
    }
  }
  // Spread of each channel (call y + s / 2 + c / 2), amplified.
  if (n.spreadWindow.feed(n.medianWindow, row)) {
    if (colour) {
      rangeFilterRgb(c, c, W, row, n.spreadWindow.rows());
    } else {
      rangeFilter(c, c, W, row, n.spreadWindow.rows());
    }
    applyTable(row, n.rows.rowBytes, n.gainTable);
    writeOutputRow(row, n.rows.rowBytes);
  }
  endRowStep();
}

}  // namespace

const Effect nimbrelEffect{effectConstants("nimbrel"), configureFromConstants, prepareNimbrel, startNimbrel,
                           continueNimbrel, finishNimbrel};

}  // namespace tessary
