// Yorrin: a soft, speckled glow over the bright parts of the image, as if
// seen through a diffusing filter. A heavily blurred brightness map is raised
// by the Glow Amount, its darker parts cleared by the Clear Amount, blurred
// again and sprinkled with speckle; the image is then pushed toward the
// background colour (RGB) or white (grey) wherever that mask is bright.
#include "effects/yorrin/yorrin.h"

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

namespace tessary {
namespace {

constexpr int glowSide = 25, glowHalf = 12;
constexpr int colourLag = 2 * glowHalf;  // the two blurs' lag, which the unfiltered rows wait out

// Gains of Glow Amount and Clear Amount 0 ... 20.
constexpr float glowGains[21] = {0.0f, 0.75f, 1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.25f, 1.3f, 1.35f, 1.4f,
                                 1.45f, 1.5f, 1.6f, 1.7f, 1.8f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};
constexpr float clearGains[21] = {0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f,
                                  1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.25f, 2.5f, 3.0f, 3.5f, 4.0f};

struct Yorrin {
  // Controls: Graininess N, Glow Amount G, Clear Amount Q.
  int graininess = 0, glow = 0, clear = 0;
  // Derived: the speckle strength N x 0.05 and the two tone gains.
  float speckleFactor = 0, glowGain = 0, clearGain = 0;
  RowGeometry rows;

  RowInput input;
  RowDelay colourDelay;
  RowWindow glowWindow1, glowWindow2;
  // 0 grey / mask, 1 speckle, 2 kept input row / fill, 3 delayed input row / output.
  std::uint8_t* work[4] = {};
  std::int16_t speckleOffsets[256];
  std::uint8_t glowTable[256], clearTable[256];
} yorrin;

void prepareYorrin() {
  yorrin.rows = prepareRows();
  rowsNotLocal();  // the mask's speckle is drawn from the one generator, row after row
  yorrin.graininess = live.sliderValue1;
  yorrin.glow = live.sliderValue2;
  yorrin.clear = live.sliderValue3;
  yorrin.speckleFactor = static_cast<float>(double(0.05f) * yorrin.graininess);
  yorrin.glowGain = glowGains[yorrin.glow];
  yorrin.clearGain = clearGains[yorrin.clear];

  const int W = yorrin.rows.width, L = yorrin.rows.rowBytes;
  yorrin.glowWindow1.configure(glowHalf, glowHalf, glowSide, W, 1);
  yorrin.glowWindow2.configure(glowHalf, glowHalf, glowSide, W, 1);
  yorrin.colourDelay.configure(colourLag, L);
  framework.record->bufferSpace = 2 * (W + 25) * 25 + (24 + 4) * L;
}

void finishYorrin() {
  yorrin.glowWindow1.release();
  yorrin.glowWindow2.release();
  yorrin.colourDelay.release();
  freeRows(4, yorrin.work);
}

void startYorrin() {
  const bool allocated = allocateRows(yorrin.work, 4, 0, yorrin.rows.width,
                                      static_cast<std::int16_t>(yorrin.rows.planes)) == 0 &&
                         yorrin.glowWindow1.allocate() && yorrin.glowWindow2.allocate() &&
                         yorrin.colourDelay.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeOffsetTable(yorrin.speckleFactor, yorrin.speckleOffsets);
  makeGainTable(yorrin.glowGain, yorrin.glowTable);
  makeShadowGainTable(yorrin.clearGain, yorrin.clearTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  yorrin.input.start();
  yorrin.colourDelay.start(area);
  yorrin.glowWindow1.start(area);
  yorrin.glowWindow2.start(area);
}

// Output row y is written in call y + 24.
void continueYorrin() {
  const int W = yorrin.rows.width, L = yorrin.rows.rowBytes;
  std::uint8_t* const* work = yorrin.work;
  // Input (row y in call y): work 0 reduced to grey, work 2 kept as delivered.
  if (yorrin.input.take(work[0], L)) {
    std::memcpy(work[2], work[0], static_cast<std::size_t>(L));
    reduceToGrey(work[0], W, yorrin.rows.planes);
  }
  // Colour delay: the unfiltered row y again in call y + 24, in work 3.
  yorrin.colourDelay.feed(yorrin.input, work[2], work[3]);
  // First blur (call y + 12), raised by the glow and cleared below the clear level.
  if (yorrin.glowWindow1.feed(yorrin.input, work[0])) {
    boxMean(glowSide, glowSide, W, work[0], yorrin.glowWindow1.rows());
    applyTable(work[0], W, yorrin.glowTable);
    applyTable(work[0], W, yorrin.clearTable);
  }
  // Second blur (call y + 24): the mask, speckled by one random byte per pixel.
  if (yorrin.glowWindow2.feed(yorrin.glowWindow1, work[0])) {
    boxMean(glowSide, glowSide, W, work[0], yorrin.glowWindow2.rows());
    fillRandom(work[1], W);
    addTableOffset(work[0], work[1], W, yorrin.speckleOffsets);
    // Output: the unfiltered row pushed toward the background colour, or white.
    if (yorrin.rows.planes == 3) {
      fillColour(work[2], W, framework.record->backColour);
      blendRgbByMask(work[2], work[0], work[3], W);
    } else {
      fillBytes(work[2], W, 255);
      blendGreyByMask(work[2], work[0], work[3], W);
    }
    writeOutputRow(work[3], L);
  }
  endRowStep();
}

}  // namespace

const Effect yorrinEffect{effectConstants("yorrin"), configureFromConstants, prepareYorrin, startYorrin, continueYorrin,
                          finishYorrin};

}  // namespace tessary
