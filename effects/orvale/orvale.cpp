// Orvale: broad flat paint with the texture showing through. The brightness
// is flattened by a mode filter the size of the brush; the colour comes from
// a strongly blurred copy of the image; where the flattened brightness
// differs from its own local mean, the lit texture is blended into it, over
// a region that grows with the Texture Coverage.
#include "effects/orvale/orvale.h"

#include <cstring>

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
#include "texture/relief.h"
#include "texture/texture_source.h"

namespace tessary {
namespace {

constexpr int colourSide = 9;  // both colour blurs are 9 x 9 means

struct Orvale {
  // Controls: Brush Size sizes the mode window, Texture Coverage the window
  // of the mode's own mean.
  int brushSize = 0, coverage = 0;
  // Derived: mode side k1, mean side k2, and the colour delay d that brings
  // the colour to the row of the texture window.
  int modeSide = 0, meanSide = 0, colourLag = 0;
  float reliefFactor = 0;
  bool invert = false;
  int lightPosition = 0;
  RowGeometry rows;

  RowInput input;
  RowWindow colourWindow1, colourWindow2, modeWindow, meanWindow, textureWindow;
  RowDelay colourDelay, valueDelay, maskDelay;
  TextureRows textureRows;
  // 0 value / mean of the mode, 1 mode, 2 colour, 3 delayed colour / RGB
  // output, 4 contour mask / grey output, 5 delayed mask, 6 texture.
  std::uint8_t* line[7] = {};
  std::int16_t reliefTable[reliefTableEntries];
  std::uint8_t amplify[256];      // ten times, saturated
  std::uint8_t blendWeight[256];  // a mask byte as the texture's share
} orvale;

void prepareOrvale() {
  orvale.rows = prepareRows();
  orvale.brushSize = live.sliderValue1;
  orvale.coverage = live.sliderValue2;
  orvale.modeSide = orvale.brushSize + 9;
  orvale.meanSide = orvale.coverage + 9;
  const int W = orvale.rows.width, P = orvale.rows.planes, k1 = orvale.modeSide, k2 = orvale.meanSide;
  orvale.colourLag = k2 / 2 + k1 / 2 - 7;
  selectTexture(live.texture.type, live.texture.scaling);
  orvale.reliefFactor = reliefFactor(live.texture.relief);
  orvale.invert = live.texture.invert != 0;
  orvale.lightPosition = live.texture.lightPosition;

  orvale.colourWindow1.configure(colourSide / 2, colourSide / 2, colourSide, W, 3);
  orvale.colourWindow2.configure(colourSide / 2, colourSide / 2, colourSide, W, 3);
  orvale.colourDelay.configure(orvale.colourLag, 3 * W);
  orvale.modeWindow.configure(k1 / 2, k1 / 2, k1, W, 1);
  orvale.valueDelay.configure(k2 / 2, W);
  orvale.meanWindow.configure(k2 / 2, k2 / 2, k2, W, 1);
  orvale.maskDelay.configure(1, W);
  orvale.textureWindow.configure(1, 1, 3, W, 1);
  framework.record->bufferSpace =
      (W + k1) * k1 + (W + k2) * k2 + (k2 / 2 + 4) * W + 2 * 9 * (W * P + 27) + W * P * (orvale.colourLag + 7) + 275006;
}

void finishOrvale() {
  releaseTexture();
  orvale.colourWindow1.release();
  orvale.colourWindow2.release();
  orvale.colourDelay.release();
  orvale.modeWindow.release();
  orvale.valueDelay.release();
  orvale.meanWindow.release();
  orvale.maskDelay.release();
  orvale.textureWindow.release();
  freeRows(7, orvale.line);
}

void startOrvale() {
  const bool rgb = orvale.rows.planes == 3;
  // A grey image has no colour chain.
  const bool allocated =
      allocateRows(orvale.line, 7, 0, orvale.rows.width, static_cast<std::int16_t>(orvale.rows.planes)) == 0 &&
      (!rgb || (orvale.colourWindow1.allocate() && orvale.colourWindow2.allocate() && orvale.colourDelay.allocate())) &&
      orvale.modeWindow.allocate() && orvale.valueDelay.allocate() && orvale.meanWindow.allocate() &&
      orvale.maskDelay.allocate() && orvale.textureWindow.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  requestFirstRow();
  makeReliefTable(orvale.reliefFactor, orvale.reliefTable);
  makeGainTable(10.0f, orvale.amplify);
  const int weight = static_cast<int>(static_cast<double>(0.8f) * 255);  // 204
  for (int i = 0; i < 256; ++i) orvale.blendWeight[i] = static_cast<std::uint8_t>(i * weight / 255);
  if (loadTexture() != 0) {
    abandonStart(resultStop);
    return;
  }
  const Rect16& area = framework.record->filterRect;
  orvale.input.start();
  orvale.colourWindow1.start(area);
  orvale.colourWindow2.start(area);
  orvale.colourDelay.start(area);
  orvale.modeWindow.start(area);
  orvale.valueDelay.start(area);
  orvale.meanWindow.start(area);
  orvale.maskDelay.start(area);
  orvale.textureRows.start(area.top, area.bottom);
  orvale.textureWindow.start(area);
}

// The texture rows around the window's output row.
ReliefWindow heightsAround(const RowWindow& window) {
  const std::int32_t row = window.readyRow - 1;
  return {window.row(row - 1) + 1, window.row(row) + 1, window.row(row + 1) + 1};
}

// mask = ten times |mode - mean of the mode|, saturated; `scratch` is a free line.
void contourMask(const std::uint8_t* mode, const std::uint8_t* mean, std::uint8_t* mask, std::uint8_t* scratch, int W) {
  std::memcpy(mask, mode, static_cast<std::size_t>(W));
  subtractClamped(mean, mask, W);  // mean above the mode
  std::memcpy(scratch, mean, static_cast<std::size_t>(W));
  subtractClamped(mode, scratch, W);  // mode above the mean
  addSaturated(scratch, mask, W);
  applyTable(mask, W, orvale.amplify);
}

// With h1 = k1 / 2 and h2 = k2 / 2, output row r is written in call
// r + h1 + h2 + 1, from the texture window, mask and colour of row r and the
// mode and its mean of row r + 1 (of the last row again for the last row).
void continueOrvale() {
  const int W = orvale.rows.width, k1 = orvale.modeSide, k2 = orvale.meanSide;
  const bool rgb = orvale.rows.planes == 3;
  std::uint8_t* const* line = orvale.line;
  // Source (row y in call y): the brightest channel in line 0, RGB kept in line 2.
  if (orvale.input.take(line[0], orvale.rows.rowBytes) && rgb) {
    std::memcpy(line[2], line[0], static_cast<std::size_t>(orvale.rows.rowBytes));
    maxOfChannels(line[0], W);
  }
  // Colour: two 9 x 9 means (row y in call y + 8), delayed d rows into line 3
  // (call y + h1 + h2 + 1).
  if (rgb) {
    if (orvale.colourWindow1.feed(orvale.input, line[2])) {
      boxMeanRgb(colourSide, colourSide, W, line[2], orvale.colourWindow1.rows());
    }
    if (orvale.colourWindow2.feed(orvale.colourWindow1, line[2])) {
      boxMeanRgb(colourSide, colourSide, W, line[2], orvale.colourWindow2.rows());
    }
    orvale.colourDelay.feed(orvale.colourWindow2, line[2], line[3]);
  }
  // Value: the k1 x k1 mode (row y in call y + h1), delayed h2 rows into
  // line 1, and its k2 x k2 mean in line 0 (both row y in call y + h1 + h2).
  if (orvale.modeWindow.feed(orvale.input, line[0])) modeFilter(k1, k1, W, line[0], orvale.modeWindow.rows());
  orvale.valueDelay.feed(orvale.modeWindow, line[0], line[1]);
  if (orvale.meanWindow.feed(orvale.modeWindow, line[0])) {
    boxMean(k2, k2, W, line[0], orvale.meanWindow.rows());
    // Where the paint changes, the texture may show: the mask and the
    // texture line of the same row.
    contourMask(line[1], line[0], line[4], line[6], W);
    orvale.textureRows.next(line[6], W, orvale.invert);
  }
  // The mask of the previous value row, in line 5.
  orvale.maskDelay.feed(orvale.meanWindow, line[4], line[5]);
  // Output (call r + h1 + h2 + 1): the texture, lit over the mean of the
  // mode, blended into the mode by the mask. The mode line is left as it is,
  // so that the last output row starts from the last mode row again.
  if (orvale.textureWindow.feed(orvale.meanWindow, line[6])) {
    reliefLighting(orvale.lightPosition, orvale.reliefTable, W, 1, heightsAround(orvale.textureWindow), line[6],
                   line[0]);
    applyTable(line[5], W, orvale.blendWeight);
    blendByMaskInto(line[6], line[5], line[1], line[4], W, 1);
    if (rgb) {
      // The blurred colour with the painted value.
      rgbToHsv(line[3], W);
      putChannel(line[4], line[3], 2, W);
      hsvToRgb(line[3], W);
      writeOutputRow(line[3], orvale.rows.rowBytes);
    } else {
      writeOutputRow(line[4], orvale.rows.rowBytes);
    }
  }
  endRowStep();
}

}  // namespace

const Effect orvaleEffect{
    effectConstants("orvale"), configureFromConstants, prepareOrvale, startOrvale, continueOrvale, finishOrvale};

}  // namespace tessary
