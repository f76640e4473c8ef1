// Tindle: the image as a two-tone sheet. Pixels darker than the Image
// Balance threshold sink as shapes pressed into a light, fibrous sheet: the
// brightness is thresholded, lightened towards white, mixed with random
// speckle and embossed from the top right. RGB images take the hue and
// saturation of the foreground colour in the dark shapes and of the
// background colour elsewhere.
#include "effects/tindle/tindle.h"

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/tindle/tones.h"
#include "imageops/colour.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"
#include "texture/relief.h"

namespace tessary {
namespace {

constexpr int lightFromTopRight = 5;

struct Tindle {
  // Controls: Image Balance sets the threshold T, Graininess the speckle
  // weight g, Relief the strength of the embossing.
  int balance = 0, graininess = 0, relief = 0;
  int threshold = 0;  // T
  float speckleWeight = 0;  // g
  RowGeometry rows;

  RowInput input;
  RowDelay colourDelay;
  RowWindow reliefWindow;
  // 0 value, 1 white, 2 random bytes, 3 two-tone colours (HSV), 4 delayed colours.
  std::uint8_t* work[5] = {};
  std::uint8_t thresholdTable[256];
  MixTables lighten, speckle;
  std::uint8_t darkHsv[3], lightHsv[3];  // the foreground and background colours
  std::int16_t reliefTable[reliefTableEntries];
} tindle;

void prepareTindle() {
  tindle.rows = prepareRows();
  rowsNotLocal();  // the speckle is drawn from the one generator, row after row
  tindle.balance = live.sliderValue1;
  tindle.graininess = live.sliderValue2;
  tindle.relief = live.sliderValue3;
  tindle.threshold = static_cast<int>(static_cast<double>(5.1f) * tindle.balance);
  tindle.speckleWeight = static_cast<float>(tindle.graininess) * 0.01f;

  const int W = tindle.rows.width;
  tindle.colourDelay.configure(1, tindle.rows.rowBytes);
  tindle.reliefWindow.configure(1, 1, 3, W, 1);
  framework.record->bufferSpace = 6 * tindle.rows.rowBytes + 3 * W + 6;
}

void finishTindle() {
  tindle.colourDelay.release();
  tindle.reliefWindow.release();
  freeRows(5, tindle.work);
}

// The H, S, V of a host colour.
void hsvOf(const std::uint16_t* colour, std::uint8_t* hsv) {
  fillColour(hsv, 1, colour);
  rgbToHsv(hsv, 1);
}

void startTindle() {
  const bool allocated = tindle.colourDelay.allocate() && tindle.reliefWindow.allocate() &&
                         allocateRows(tindle.work, 5, 0, tindle.rows.width,
                                      static_cast<std::int16_t>(tindle.rows.planes)) == 0;
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  fillBytes(tindle.work[1], tindle.rows.width, 255);
  makeThresholdTable(tindle.threshold, tindle.thresholdTable);
  makeMixTables(0.7f, tindle.lighten);
  makeMixTables(tindle.speckleWeight, tindle.speckle);
  makeReliefTable(sliderReliefFactor(tindle.relief), tindle.reliefTable);
  const FilterRecord& record = *framework.record;
  hsvOf(record.foreColour, tindle.darkHsv);
  hsvOf(record.backColour, tindle.lightHsv);
  requestFirstRow();
  const Rect16& area = record.filterRect;
  tindle.input.start();
  tindle.colourDelay.start(area);
  tindle.reliefWindow.start(area);
}

// The sheet's value of a grey row: 178 in the dark shapes and 255 elsewhere,
// then mixed with random speckle.
void prepareValue(std::uint8_t* value, int W) {
  applyTable(value, W, tindle.thresholdTable);
  mixRows(value, tindle.work[1], W, tindle.lighten);
  fillRandom(tindle.work[2], W);
  mixRows(value, tindle.work[2], W, tindle.speckle);
}

// Output row y is written in call y + 1.
void continueTindle() {
  const int W = tindle.rows.width;
  const bool rgb = tindle.rows.planes == 3;
  std::uint8_t* const* work = tindle.work;
  // Input (row y in call y): the grey row in work 0; for RGB its two-tone
  // colours in work 3. Then the sheet's value in work 0.
  if (tindle.input.take(work[0], tindle.rows.rowBytes)) {
    if (rgb) {
      greyFromRgb(work[0], W);
      twoToneHsv(work[0], work[3], W, tindle.threshold, tindle.darkHsv, tindle.lightHsv);
    }
    prepareValue(work[0], W);
  }
  // RGB: the colours wait a row for the relief (row y in call y + 1), in work 4.
  if (rgb) tindle.colourDelay.feed(tindle.input, work[3], work[4]);
  // Relief (row y in call y + 1), then the output.
  if (tindle.reliefWindow.feed(tindle.input, work[0])) {
    const std::int32_t row = tindle.reliefWindow.readyRow - 1;
    const ReliefWindow values{tindle.reliefWindow.row(row - 1) + 1, tindle.reliefWindow.row(row) + 1,
                              tindle.reliefWindow.row(row + 1) + 1};
    directionalRelief(lightFromTopRight, tindle.reliefTable, W, 1, values, work[0]);
    if (rgb) {
      putChannel(work[0], work[4], 2, W);
      hsvToRgb(work[4], W);
      writeOutputRow(work[4], tindle.rows.rowBytes);
    } else {
      writeOutputRow(work[0], tindle.rows.rowBytes);
    }
  }
  endRowStep();
}

}  // namespace

const Effect tindleEffect{effectConstants("tindle"), configureFromConstants, prepareTindle, startTindle,
                          continueTindle, finishTindle};

}  // namespace tessary
