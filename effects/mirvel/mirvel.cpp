// Mirvel accents the contours of an image: it smooths the image with a
// median, measures how far the brightness spreads around each pixel, and
// adds that spread to the brightness or takes it away, so that contours turn
// light or dark. Colour images keep the hue and saturation of the smoothed
// image.
#include "effects/mirvel/mirvel.h"

#include <cstdlib>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "imageops/colour.h"
#include "imageops/range_filters.h"
#include "imageops/rank_filters_rgb.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

struct Mirvel {
  // Controls: Edge Width w, Edge Brightness b (25 is neutral: below it
  // darkens contours, above it lightens them), Smoothness s.
  int edgeWidth = 0, edgeBrightness = 0, smoothness = 0;
  // Derived: the spread window side c = w + 1 and its lag c / 2, which the
  // delays match; the median's rank; the spread's gain |b - 25| x 0.25.
  int spreadSide = 0, lag = 0, medianRank = 0;
  float gain = 0;
  bool darken = false;
  RowGeometry rows;

  RowInput input;
  RowWindow medianWindow, spreadWindow;
  RowDelay colourDelay, valueDelay;
  // 0 source / smoothed value / spread, 1 smoothed HSV, 2 delayed HSV,
  // 3 delayed value.
  std::uint8_t* work[4] = {};
  std::uint8_t gainTable[256];
} mirvel;

void prepareMirvel() {
  Mirvel& m = mirvel;
  m.rows = prepareRows();
  m.edgeWidth = live.sliderValue1;
  m.edgeBrightness = live.sliderValue2;
  m.smoothness = live.sliderValue3;
  m.spreadSide = m.edgeWidth + 1;
  m.lag = m.spreadSide / 2;
  m.medianRank = (m.smoothness * m.smoothness + 1) / 2;
  m.gain = static_cast<float>(std::abs(m.edgeBrightness - 25)) * 0.25f;
  m.darken = m.edgeBrightness < 25;

  const int W = m.rows.width, P = m.rows.planes, L = m.rows.rowBytes, s = m.smoothness, c = m.spreadSide;
  m.medianWindow.configure(s / 2, s / 2, s, W, P);
  m.spreadWindow.configure(c / 2, c / 2, c, W, 1);
  m.colourDelay.configure(P == 3 ? m.lag : 0, L);
  m.valueDelay.configure(m.lag, W);
  framework.record->bufferSpace = 4 * L + s * (W + 2 * (s / 2)) * P + c * (W + 2 * (c / 2)) +
                                  (P == 3 ? m.lag * L : 0) + m.lag * W;
}

void finishMirvel() {
  mirvel.medianWindow.release();
  mirvel.spreadWindow.release();
  mirvel.colourDelay.release();
  mirvel.valueDelay.release();
  freeRows(4, mirvel.work);
}

void startMirvel() {
  Mirvel& m = mirvel;
  const bool allocated = allocateRows(m.work, 4, 0, m.rows.width, static_cast<std::int16_t>(m.rows.planes)) == 0 &&
                         m.medianWindow.allocate() && m.spreadWindow.allocate() && m.colourDelay.allocate() &&
                         m.valueDelay.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeGainTable(m.gain, m.gainTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  m.input.start();
  m.medianWindow.start(area);
  m.spreadWindow.start(area);
  m.colourDelay.start(area);
  m.valueDelay.start(area);
}

// Output row y is written in call y + s / 2 + c / 2.
void continueMirvel() {
  Mirvel& m = mirvel;
  const int W = m.rows.width, s = m.smoothness, c = m.spreadSide;
  const bool colour = m.rows.planes == 3;
  std::uint8_t* const* work = m.work;
  // Input (row y in call y): work 0.
  m.input.take(work[0], m.rows.rowBytes);
  // Median (call y + s / 2): the smoothed value in work 0, for colour images
  // with the smoothed HSV row in work 1.
  if (m.medianWindow.feed(m.input, work[0])) {
    if (colour) {
      rankFilterRgb(s, s, m.medianRank, W, work[1], m.medianWindow.rows());
      rgbToHsv(work[1], W);
      takeChannel(work[1], work[0], 2, W);
    } else {
      rankFilter(s, s, m.medianRank, W, work[0], m.medianWindow.rows());
    }
  }
  // The smoothed rows again c / 2 rows later: HSV in work 2, value in work 3.
  if (colour) m.colourDelay.feed(m.medianWindow, work[1], work[2]);
  m.valueDelay.feed(m.medianWindow, work[0], work[3]);
  // Spread of the value (call y + s / 2 + c / 2), scaled, taken from or
  // added to the smoothed value.
  if (m.spreadWindow.feed(m.medianWindow, work[0])) {
    rangeFilter(c, c, W, work[0], m.spreadWindow.rows());
    applyTable(work[0], W, m.gainTable);
    if (m.darken) {
      subtractClamped(work[3], work[0], W);
    } else {
      addSaturated(work[3], work[0], W);
    }
    if (colour) {
      putChannel(work[0], work[2], 2, W);
      hsvToRgb(work[2], W);
      writeOutputRow(work[2], m.rows.rowBytes);
    } else {
      writeOutputRow(work[0], m.rows.rowBytes);
    }
  }
  endRowStep();
}

}  // namespace

const Effect mirvelEffect{effectConstants("mirvel"), configureFromConstants, prepareMirvel, startMirvel, continueMirvel,
                          finishMirvel};

}  // namespace tessary
