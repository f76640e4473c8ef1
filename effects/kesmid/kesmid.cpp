// Kesmid: the image smeared into diagonal strokes, given a relief of their
// own and a harder contrast, is laid on the source only where the texture's
// slopes face the light, as chalk catches only on the raised parts of a
// rough sheet.
#include "effects/kesmid/kesmid.h"

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/kesmid/diagonal_stroke.h"
#include "imageops/blend.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"
#include "texture/relief.h"
#include "texture/texture_source.h"

namespace tessary {
namespace {

constexpr int strokeLight = 7;  // the strokes are lit from the bottom right, whatever the texture's light

struct Kesmid {
  // Controls: Stroke Length sets the stroke's k pixels, Stroke Detail the
  // strength of the strokes' relief.
  int strokeLength = 0, strokeDetail = 0;
  // Derived: k, and the lag D = 2 (k / 2) + 1 of the two stroke windows and
  // the relief window, by which the source row is delayed.
  int strokeSide = 0, sourceLag = 0;
  float strokeFactor = 0, textureFactor = 0;
  bool invert = false;
  int lightPosition = 0;
  RowGeometry rows;

  RowInput input;
  RowDelay sourceDelay;
  RowWindow strokeWindow1, strokeWindow2, reliefWindow, textureWindow;
  TextureRows textureRows;
  // 0 strokes, 1 texture / mask, 2 zeros (the mask's flat image), 3 delayed source / output.
  std::uint8_t* line[4] = {};
  std::int16_t strokeTable[reliefTableEntries], textureTable[reliefTableEntries];
  std::uint8_t brighten[256], deepen[256], maskGain[256];
} kesmid;

void prepareKesmid() {
  kesmid.rows = prepareRows();
  kesmid.strokeLength = live.sliderValue1;
  kesmid.strokeDetail = live.sliderValue2;
  const int k = kesmid.strokeLength + 9, h = k / 2;
  kesmid.strokeSide = k;
  kesmid.sourceLag = 2 * h + 1;
  kesmid.strokeFactor = static_cast<float>(static_cast<double>(0.5f) * kesmid.strokeDetail);
  selectTexture(live.texture.type, live.texture.scaling);
  kesmid.textureFactor = reliefFactor(live.texture.relief);
  kesmid.invert = live.texture.invert != 0;
  kesmid.lightPosition = live.texture.lightPosition;

  const int W = kesmid.rows.width, P = kesmid.rows.planes;
  kesmid.sourceDelay.configure(kesmid.sourceLag, kesmid.rows.rowBytes);
  kesmid.strokeWindow1.configure(h, h, k, W, P);
  kesmid.strokeWindow2.configure(h, h, k, W, P);
  kesmid.reliefWindow.configure(1, 1, 3, W, P);
  kesmid.textureWindow.configure(1, 1, 3, W, 1);
  framework.record->bufferSpace = 2 * k * (W * P + 2 * P * h) + 6 * P + 3 * W + (kesmid.sourceLag + 7) * W * P + 275006;
}

void finishKesmid() {
  releaseTexture();
  kesmid.sourceDelay.release();
  kesmid.strokeWindow1.release();
  kesmid.strokeWindow2.release();
  kesmid.reliefWindow.release();
  kesmid.textureWindow.release();
  freeRows(4, kesmid.line);
}

void startKesmid() {
  const bool allocated =
      allocateRows(kesmid.line, 4, 0, kesmid.rows.width, static_cast<std::int16_t>(kesmid.rows.planes)) == 0 &&
      kesmid.sourceDelay.allocate() && kesmid.strokeWindow1.allocate() && kesmid.strokeWindow2.allocate() &&
      kesmid.reliefWindow.allocate() && kesmid.textureWindow.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  requestFirstRow();
  fillBytes(kesmid.line[2], kesmid.rows.width, 0);
  makeReliefTable(kesmid.strokeFactor, kesmid.strokeTable);
  makeReliefTable(kesmid.textureFactor, kesmid.textureTable);
  makeGainTable(1.2f, kesmid.brighten);
  makeShadowGainTable(1.2f, kesmid.deepen);
  makeGainTable(3.0f, kesmid.maskGain);
  if (loadTexture() != 0) {
    abandonStart(resultStop);
    return;
  }
  const Rect16& area = framework.record->filterRect;
  kesmid.input.start();
  kesmid.sourceDelay.start(area);
  kesmid.strokeWindow1.start(area);
  kesmid.strokeWindow2.start(area);
  kesmid.textureRows.start(area.top, area.bottom);
  kesmid.reliefWindow.start(area);
  kesmid.textureWindow.start(area);
}

// The diagonal stroke mean of the window's output row into `out`.
void strokes(const RowWindow& window, std::uint8_t* out) {
  const int k = kesmid.strokeSide;
  const std::int32_t first = window.readyRow - 1 - (k - 1 - k / 2);
  const std::uint8_t* rows[RowWindow::maxRingRows];
  for (int i = 0; i < k; ++i) rows[i] = window.row(first + i);
  diagonalStrokeMean(k, kesmid.rows.width, kesmid.rows.planes, rows, out);
}

// The rows above, at and below the window's output row, `P` bytes a pixel.
ReliefWindow around(const RowWindow& window, int P) {
  const std::int32_t row = window.readyRow - 1;
  return {window.row(row - 1) + P, window.row(row) + P, window.row(row + 1) + P};
}

// With h = k / 2, output row y is written in call y + 2h + 1.
void continueKesmid() {
  const int W = kesmid.rows.width, P = kesmid.rows.planes, L = kesmid.rows.rowBytes;
  std::uint8_t* const* line = kesmid.line;
  // Source (row y in call y) in line 0, and again in line 3 in call y + 2h + 1.
  kesmid.input.take(line[0], L);
  kesmid.sourceDelay.feed(kesmid.input, line[0], line[3]);
  // Strokes: two diagonal means (row y in calls y + h and y + 2h) in line 0,
  // with the texture line of row y in line 1.
  if (kesmid.strokeWindow1.feed(kesmid.input, line[0])) strokes(kesmid.strokeWindow1, line[0]);
  if (kesmid.strokeWindow2.feed(kesmid.strokeWindow1, line[0])) {
    strokes(kesmid.strokeWindow2, line[0]);
    kesmid.textureRows.next(line[1], W, kesmid.invert);
  }
  // Output (call y + 2h + 1): the strokes, embossed and with more contrast,
  // over the source where the texture rises away from the light.
  kesmid.reliefWindow.feed(kesmid.strokeWindow2, line[0]);
  if (kesmid.textureWindow.feed(kesmid.strokeWindow2, line[1]) && kesmid.reliefWindow.produced) {
    directionalRelief(strokeLight, kesmid.strokeTable, W, P, around(kesmid.reliefWindow, P), line[0]);
    applyTable(line[0], L, kesmid.brighten);
    applyTable(line[0], L, kesmid.deepen);
    reliefLighting(kesmid.lightPosition, kesmid.textureTable, W, 1, around(kesmid.textureWindow, 1), line[1], line[2]);
    applyTable(line[1], W, kesmid.maskGain);
    if (P == 3) {
      blendRgbByMask(line[0], line[1], line[3], W);
    } else {
      blendGreyByMask(line[0], line[1], line[3], W);
    }
    writeOutputRow(line[3], L);
  }
  endRowStep();
}

}  // namespace

const Effect kesmidEffect{
    effectConstants("kesmid"), configureFromConstants, prepareKesmid, startKesmid, continueKesmid, finishKesmid};

}  // namespace tessary
