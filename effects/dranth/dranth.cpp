// Dranth: the image redrawn as a crayon drawing in two colours on a textured
// sheet. Dark areas take the foreground colour, light areas the background
// colour and middle tones a mid grey; the lit texture breaks up both colours.
// Grey images are drawn in black, white and grey whatever the host colours.
// The levels widen the range of tones drawn in each colour.
#include "effects/dranth/dranth.h"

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

constexpr std::uint8_t middleGrey = 128;

struct Dranth {
  // Controls: Foreground Level and Background Level (1 ... 15), and the
  // texture controls.
  int foregroundLevel = 0, backgroundLevel = 0;
  float reliefFactor = 0;
  bool invert = false;
  int lightPosition = 0;
  RowGeometry rows;

  RowInput input;
  RowDelay textureDelay;
  RowWindow meanWindow, textureWindow;
  // 0 grey / 5 x 5 mean / inverted mean, 1 foreground colour, 2 background
  // colour, 3 delayed texture line, 4 texture line, 5 foreground mask,
  // 6 grey 128, 7 background mask, 8 background towards grey, 9 output.
  std::uint8_t* work[10] = {};
  // The masks' tables: the level gain (F or B), then the steep shoulder S.
  std::uint8_t foregroundMask[256], backgroundMask[256], inverseTable[256];
  std::int16_t reliefTable[reliefTableEntries];
} dranth;

// g(L) = 4.75 - 0.25 L: 4.5 at level 1, 1 at level 15 (exact in floats).
float levelGain(int level) { return 4.75f - 0.25f * static_cast<float>(level); }

// t = S[gain table], S the shadow gain table of 2: 0 up to 127, then steeply to 255.
void makeMaskTable(int level, std::uint8_t* t) {
  std::uint8_t gain[256], shoulder[256];
  makeGainTable(levelGain(level), gain);
  makeShadowGainTable(2.0f, shoulder);
  for (int i = 0; i < 256; ++i) t[i] = shoulder[gain[i]];
}

void prepareDranth() {
  dranth.rows = prepareRows();
  dranth.foregroundLevel = live.sliderValue1;
  dranth.backgroundLevel = live.sliderValue2;
  selectTexture(live.texture.type, live.texture.scaling);
  dranth.reliefFactor = reliefFactor(live.texture.relief);
  dranth.invert = live.texture.invert != 0;
  dranth.lightPosition = live.texture.lightPosition;

  const int W = dranth.rows.width;
  dranth.textureDelay.configure(1, W);
  dranth.meanWindow.configure(2, 2, 5, W, 1);
  dranth.textureWindow.configure(1, 1, 3, W, 1);
  framework.record->bufferSpace = 5 * (W + 5) + 4 * W + 10 * dranth.rows.rowBytes + 275006;
}

void finishDranth() {
  releaseTexture();
  dranth.textureDelay.release();
  dranth.meanWindow.release();
  dranth.textureWindow.release();
  freeRows(10, dranth.work);
}

// The drawing colours in every pixel: the host colours for RGB, black and
// white for grey.
void fillDrawingColours() {
  const int W = dranth.rows.width;
  if (dranth.rows.planes == 3) {
    const FilterRecord& record = *framework.record;
    fillColour(dranth.work[1], W, record.foreColour);
    fillColour(dranth.work[2], W, record.backColour);
  } else {
    fillBytes(dranth.work[1], W, 0);
    fillBytes(dranth.work[2], W, 255);
  }
  fillBytes(dranth.work[6], dranth.rows.rowBytes, middleGrey);
}

void startDranth() {
  const bool allocated = dranth.textureDelay.allocate() && dranth.meanWindow.allocate() &&
                         dranth.textureWindow.allocate() &&
                         allocateRows(dranth.work, 10, 0, dranth.rows.width,
                                      static_cast<std::int16_t>(dranth.rows.planes)) == 0;
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeMaskTable(dranth.foregroundLevel, dranth.foregroundMask);
  makeMaskTable(dranth.backgroundLevel, dranth.backgroundMask);
  makeInverseTable(dranth.inverseTable);
  makeReliefTable(dranth.reliefFactor, dranth.reliefTable);
  fillDrawingColours();
  requestFirstRow();
  if (loadTexture() != 0) {
    abandonStart(resultStop);
    return;
  }
  const Rect16& area = framework.record->filterRect;
  dranth.input.start();
  dranth.textureDelay.start(area);
  dranth.meanWindow.start(area);
  dranth.textureWindow.start(area);
}

// Output row y is written in call y + 2.
void continueDranth() {
  const int W = dranth.rows.width, P = dranth.rows.planes;
  std::uint8_t* const* work = dranth.work;
  // Input (row y in call y): the grey row in work 0, its texture line in work 4.
  if (dranth.input.take(work[0], dranth.rows.rowBytes)) {
    fillTextureLine(work[4], W, dranth.input.readyRow - 1, dranth.invert);
    reduceToGrey(work[0], W, P);
  }
  // Texture: a row late (row y in call y + 1), in work 3, then its window
  // (row y in call y + 2).
  dranth.textureDelay.feed(dranth.input, work[4], work[3]);
  dranth.textureWindow.feed(dranth.textureDelay, work[3]);
  // The 5 x 5 mean of the grey (row y in call y + 2), in work 0.
  if (dranth.meanWindow.feed(dranth.input, work[0])) boxMean(5, 5, W, work[0], dranth.meanWindow.rows());
  if (dranth.meanWindow.produced && dranth.textureWindow.produced) {
    const std::int32_t row = dranth.textureWindow.readyRow - 1;
    const ReliefWindow heights{dranth.textureWindow.row(row - 1) + 1, dranth.textureWindow.row(row) + 1,
                               dranth.textureWindow.row(row + 1) + 1};
    // Foreground mask: the lit mean, 0 where the foreground colour is drawn.
    reliefLighting(dranth.lightPosition, dranth.reliefTable, W, 1, heights, work[5], work[0]);
    applyTable(work[5], W, dranth.foregroundMask);
    // Background mask: the lit inverted mean, 0 where the background colour is drawn.
    applyTable(work[0], W, dranth.inverseTable);
    reliefLighting(dranth.lightPosition, dranth.reliefTable, W, 1, heights, work[7], work[0]);
    applyTable(work[7], W, dranth.backgroundMask);
    // The background towards grey 128, then the foreground towards that.
    blendByMaskInto(work[6], work[7], work[2], work[8], W, P);
    blendByMaskInto(work[8], work[5], work[1], work[9], W, P);
    writeOutputRow(work[9], dranth.rows.rowBytes);
  }
  endRowStep();
}

}  // namespace

const Effect dranthEffect{effectConstants("dranth"), configureFromConstants, prepareDranth, startDranth,
                          continueDranth, finishDranth};

}  // namespace tessary
