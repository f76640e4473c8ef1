// Quorn: the image broken into a grid of small squares, each filled with one
// colour taken from the image, separated by dark joints, roughened with
// random brightness and embossed from the top right, so that it looks
// stitched or tiled. RGB images keep each square's hue and saturation; only
// the brightness is shaded.
#include "effects/quorn/quorn.h"

#include <cstring>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/quorn/tiles.h"
#include "imageops/colour.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"
#include "imageops/window_filters.h"
#include "texture/relief.h"

namespace tessary {
namespace {

constexpr int lightFromTopRight = 5;

struct Quorn {
  // Controls: Square Size and Relief.
  int squareSize = 0, relief = 0;
  // Derived: square side s, joint width j, smoothing side t, maximum side m,
  // and the rows d by which the square colours wait for their shaded value.
  int side = 0, joint = 0, smoothSide = 0, maxSide = 0, colourLag = 0;
  RowGeometry rows;
  std::int32_t height = 0;

  RowInput input;
  RowWindow squareWindow, smoothWindow1, smoothWindow2, maxWindow, reliefWindow;
  RowDelay colourDelay;
  // 0 value, 1 source / window means, 2 delayed square colours (HSV),
  // 3 joint mask, 4 the band's square colours (HSV for RGB), 5 random bytes.
  std::uint8_t* work[6] = {};
  std::int16_t jitterTable[256];
  std::int16_t reliefTable[reliefTableEntries];
} quorn;

void prepareQuorn() {
  quorn.rows = prepareRows();
  rowsNotLocal();  // the squares are laid from the area's top and roughened from the one generator
  quorn.height = framework.record->filterRect.bottom - framework.record->filterRect.top;
  quorn.squareSize = live.sliderValue1;
  quorn.relief = live.sliderValue2;
  const int s = quorn.squareSize + 5;
  quorn.side = s;
  quorn.joint = s / 5 + 1;
  quorn.smoothSide = s / 3;
  quorn.maxSide = s / 2 + 1;
  quorn.colourLag = 2 * (quorn.smoothSide / 2) + quorn.maxSide / 2 + 1;

  const int W = quorn.rows.width, P = quorn.rows.planes, t = quorn.smoothSide, m = quorn.maxSide;
  quorn.squareWindow.configure(s / 2, s / 2, s, W, P);
  quorn.smoothWindow1.configure(t / 2, t / 2, t, W, 1);
  quorn.smoothWindow2.configure(t / 2, t / 2, t, W, 1);
  quorn.maxWindow.configure(m / 2, m / 2, m, W, 1);
  quorn.reliefWindow.configure(1, 1, 3, W, 1);
  quorn.colourDelay.configure(quorn.colourLag, quorn.rows.rowBytes);
  framework.record->bufferSpace = 2 * t * (W + t) + s * (W * P + s) + m * (W + m) +
                                  (quorn.colourLag + 6) * quorn.rows.rowBytes + 3 * W + 6;
}

void finishQuorn() {
  quorn.squareWindow.release();
  quorn.smoothWindow1.release();
  quorn.smoothWindow2.release();
  quorn.maxWindow.release();
  quorn.reliefWindow.release();
  quorn.colourDelay.release();
  freeRows(6, quorn.work);
}

void startQuorn() {
  const bool allocated = quorn.squareWindow.allocate() && quorn.smoothWindow1.allocate() &&
                         quorn.smoothWindow2.allocate() && quorn.maxWindow.allocate() &&
                         quorn.reliefWindow.allocate() && quorn.colourDelay.allocate() &&
                         allocateRows(quorn.work, 6, 0, quorn.rows.width,
                                      static_cast<std::int16_t>(quorn.rows.planes)) == 0;
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeOffsetTable(0.2f, quorn.jitterTable);
  makeReliefTable(sliderReliefFactor(quorn.relief), quorn.reliefTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  quorn.input.start();
  quorn.squareWindow.start(area);
  quorn.smoothWindow1.start(area);
  quorn.smoothWindow2.start(area);
  quorn.maxWindow.start(area);
  quorn.reliefWindow.start(area);
  quorn.colourDelay.start(area);
}

// On the first row of each band of squares, the band's colours: the s x s
// mean around each square's top-left pixel, into work 4 (as HSV for RGB).
void takeBandColours(std::uint8_t* means, std::uint8_t* colours) {
  const int W = quorn.rows.width, s = quorn.side;
  if (quorn.rows.planes == 3) {
    boxMeanRgb(s, s, W, means, quorn.squareWindow.rows());
    squareColours(means, colours, W, 3, s);
    rgbToHsv(colours, W);
  } else {
    boxMean(s, s, W, means, quorn.squareWindow.rows());
    squareColours(means, colours, W, 1, s);
  }
}

// Output row y is written in call y + s / 2 + d.
void continueQuorn() {
  const int W = quorn.rows.width, t = quorn.smoothSide, m = quorn.maxSide;
  std::uint8_t* const* work = quorn.work;
  // Input (row y in call y): work 1.
  quorn.input.take(work[1], quorn.rows.rowBytes);
  // Square colours (row y in call y + s / 2): the band's colours, their
  // value roughened by random jitter and sunk at the joints, in work 0.
  if (quorn.squareWindow.feed(quorn.input, work[1])) {
    const std::int32_t y = quorn.squareWindow.readyRow - 1 - quorn.squareWindow.top;
    if (y % quorn.side == 0) takeBandColours(work[1], work[4]);
    if (quorn.rows.planes == 3) {
      takeChannel(work[4], work[0], 2, W);
    } else {
      std::memcpy(work[0], work[4], static_cast<std::size_t>(W));
    }
    fillRandom(work[5], quorn.rows.rowBytes);
    addTableOffset(work[0], work[5], W, quorn.jitterTable);
    jointRow(work[3], y, W, quorn.height, quorn.side, quorn.joint);
    shadeByJoints(work[0], work[3], W);
  }
  // RGB: the square colours wait d rows (row y in call y + s / 2 + d), in work 2.
  if (quorn.rows.planes == 3) quorn.colourDelay.feed(quorn.squareWindow, work[4], work[2]);
  // Value: two t x t means, the m x m maximum, then the relief (row y in
  // call y + s / 2 + d).
  if (quorn.smoothWindow1.feed(quorn.squareWindow, work[0])) boxMean(t, t, W, work[0], quorn.smoothWindow1.rows());
  if (quorn.smoothWindow2.feed(quorn.smoothWindow1, work[0])) boxMean(t, t, W, work[0], quorn.smoothWindow2.rows());
  if (quorn.maxWindow.feed(quorn.smoothWindow2, work[0])) rankFilter(m, m, m * m, W, work[0], quorn.maxWindow.rows());
  if (quorn.reliefWindow.feed(quorn.maxWindow, work[0])) {
    const std::int32_t row = quorn.reliefWindow.readyRow - 1;
    const ReliefWindow values{quorn.reliefWindow.row(row - 1) + 1, quorn.reliefWindow.row(row) + 1,
                              quorn.reliefWindow.row(row + 1) + 1};
    directionalRelief(lightFromTopRight, quorn.reliefTable, W, 1, values, work[0]);
    // Output: the shaded value as the brightness of the square colours.
    if (quorn.rows.planes == 3) {
      putChannel(work[0], work[2], 2, W);
      hsvToRgb(work[2], W);
      writeOutputRow(work[2], quorn.rows.rowBytes);
    } else {
      writeOutputRow(work[0], quorn.rows.rowBytes);
    }
  }
  endRowStep();
}

}  // namespace

const Effect quornEffect{effectConstants("quorn"), configureFromConstants, prepareQuorn, startQuorn, continueQuorn,
                         finishQuorn};

}  // namespace tessary
