// Pribel: the image as if assembled from flat pieces of coloured card. The
// brightness is posterised into a few levels; the outline of every level's
// regions is traced, simplified into a polygon and filled, and the levels are
// layered from the darkest up. Grey images keep the level greys; in RGB
// images every connected flat piece is painted with the mean source colour
// of its pixels. A light five-point smoothing finishes the result.
//
// The effect needs the whole area several times: each continue call handles
// one row of one pass over it (reading a source row, or reading back and
// rewriting an output row), and one call makes a level's shapes at once.
#include "effects/pribel/pribel.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/pribel/regions.h"
#include "effects/shapes/level_map.h"
#include "effects/shapes/outlines.h"
#include "imageops/blend.h"
#include "imageops/colour.h"
#include "imageops/cross_smooth.h"
#include "imageops/row_ops.h"
#include "imageops/tables.h"

namespace tessary {
namespace {

// Thresholds t(0) < t(1) < ... and level greys g(0) = 0 < ... < g(N - 1) = 255
// for N = 2 ... 8 levels.
constexpr std::uint8_t thresholds[9][7] = {
    {}, {}, {128}, {85, 170}, {64, 128, 192}, {51, 102, 153, 204}, {43, 86, 128, 172, 215},
    {37, 74, 111, 148, 185, 222}, {32, 64, 96, 128, 160, 192, 224},
};
constexpr std::uint8_t levelGreys[9][8] = {
    {}, {}, {0, 255}, {0, 128, 255}, {0, 85, 170, 255}, {0, 64, 128, 192, 255}, {0, 51, 102, 153, 204, 255},
    {0, 43, 86, 128, 172, 215, 255}, {0, 37, 74, 111, 148, 185, 222, 255},
};

enum class State {
  threshold,  // one source row per call into the level map, 1 at or above t(k)
  shapes,     // one call: the level's mask, 255 inside its shapes
  compose,    // one output row per call: g(k + 1) laid over what is there
  levelGreys, // RGB: the composed level greys back into the level map
  regions,    // RGB: labels of the connected pieces into the output rows
  resolve,    // RGB: every label replaced by its root region
  paint,      // RGB: every label replaced by its region's mean colour
  smoothing,  // five-point smoothing, reading one output row ahead
};

struct Pribel {
  // Controls: N levels, Edge Simplicity S (every 2^S-th outline point kept),
  // Edge Fidelity F (corners kept: none, above 80 or above 40 degrees).
  int levels = 0, simplicity = 0, fidelity = 0;
  RowGeometry rows;
  std::int32_t height = 0;

  State state = State::threshold;
  int level = 0;      // k: the threshold being made into shapes
  std::int32_t r = 0; // row within the current pass

  LevelMap map;
  Shapes shapes;
  Regions regions;
  // 0 input or read-back row, 1 label row being built, 2 level-0 fill, then
  // the previous label row, 3 fill of the current level, 4 composed row,
  // 5 read-back of the previous composition.
  std::uint8_t* work[9] = {};
  RowStage readBack;  // output rows read again for the smoothing
  RowWindow smoothWindow;
  std::uint8_t thresholdTable[256];
} pribel;

// A whole-width rectangle on row `row` of the area.
Rect16 areaRow(std::int32_t row) {
  Rect16 rect = framework.record->filterRect;
  rect.top = static_cast<std::int16_t>(rect.top + row);
  rect.bottom = static_cast<std::int16_t>(rect.top + 1);
  return rect;
}

void stopInput() {
  FilterRecord& record = *framework.record;
  record.inRect.top = record.inRect.bottom = record.filterRect.bottom;
}

void setLevelTables(int k) {
  const int t = thresholds[pribel.levels][k];
  for (int i = 0; i < 256; ++i) pribel.thresholdTable[i] = i < t ? 0 : 1;
}

void fillLevel(std::uint8_t* row, int level) {
  const std::uint8_t grey = levelGreys[pribel.levels][level];
  if (pribel.rows.planes == 1) {
    fillBytes(row, pribel.rows.width, grey);
  } else {
    const std::uint16_t colour[3] = {static_cast<std::uint16_t>(grey << 8), static_cast<std::uint16_t>(grey << 8),
                                     static_cast<std::uint16_t>(grey << 8)};
    fillColour(row, pribel.rows.width, colour);
  }
}

// The first row of the next pass, or of the next level's passes.
void beginPass(State state, bool readSource) {
  FilterRecord& record = *framework.record;
  pribel.state = state;
  pribel.r = 0;
  record.outRect = areaRow(0);
  if (readSource) {
    record.inRect = areaRow(0);
  } else {
    stopInput();
  }
}

// One row of a pass done: the rectangles that move in it go down a row.
void nextRow(bool input, bool output) {
  FilterRecord& record = *framework.record;
  ++pribel.r;
  stepProgress();
  if (input) record.inRect = areaRow(pribel.r);
  if (output) record.outRect = areaRow(pribel.r);
}

bool lastRowDone() { return pribel.r >= pribel.height; }

std::uint8_t* outputRow() { return static_cast<std::uint8_t*>(framework.record->outData); }
const std::uint8_t* inputRow() { return static_cast<const std::uint8_t*>(framework.record->inData); }

void preparePribel() {
  pribel.rows = prepareRows();
  rowsNotLocal();  // every level is traced over the whole area
  pribel.levels = live.sliderValue1;
  pribel.simplicity = live.sliderValue2;
  pribel.fidelity = live.sliderValue3;
  pribel.state = State::threshold;
  pribel.level = 0;

  const std::int64_t W = pribel.rows.width, H = framework.record->filterRect.bottom - framework.record->filterRect.top;
  const std::int64_t B = pribel.rows.rowBytes;
  pribel.height = static_cast<std::int32_t>(H);
  const bool rgb = pribel.rows.planes == 3;
  setProgressTotal(static_cast<std::int32_t>(H * (8 * (pribel.levels - 1) + (rgb ? 5 : 1))));
  pribel.smoothWindow.configure(1, 1, 3, pribel.rows.width, pribel.rows.planes);
  const std::int64_t need = (6 * (W + H) + 16) * (H / 75) * (W / 75) + 24 * (W / 50) * (H / 50) + 9 * B +
                            H * (W + 4) + 512000;
  framework.record->bufferSpace =
      static_cast<std::int32_t>(std::min<std::int64_t>(need, std::numeric_limits<std::int32_t>::max()));
}

void finishPribel() {
  freeLevelMap(pribel.map);
  freeRows(9, pribel.work);
  pribel.regions.release();
  releaseShapes(pribel.shapes);
  pribel.smoothWindow.release();
}

void startPribel() {
  const int W = pribel.rows.width;
  const bool allocated =
      allocateLevelMap(pribel.map, W, pribel.height) &&
      allocateRows(pribel.work, 9, 0, W, static_cast<std::int16_t>(pribel.rows.planes)) == 0 &&
      (pribel.rows.planes == 1 || pribel.regions.open()) && pribel.smoothWindow.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  // Only the first W bytes of a composed row carry the level grey.
  fillBytes(pribel.work[4], pribel.rows.rowBytes, 0);
  setLevelTables(0);
  fillLevel(pribel.work[2], 0);
  fillLevel(pribel.work[3], 1);
  requestFirstRow();
  pribel.r = 0;
  pribel.smoothWindow.start(framework.record->filterRect);
}

// Source row r, reduced to grey, thresholded into level-map row r.
void thresholdRow() {
  const int W = pribel.rows.width;
  std::uint8_t* row = pribel.work[0];
  std::memcpy(row, inputRow(), static_cast<std::size_t>(pribel.rows.rowBytes));
  reduceToGrey(row, W, pribel.rows.planes);
  applyTable(row, W, pribel.thresholdTable);
  std::memcpy(pribel.map.rows[pribel.r], row, static_cast<std::size_t>(W));
  nextRow(true, false);
  if (lastRowDone()) beginPass(State::shapes, false);
}

// The level's outlines traced, simplified and filled back: the map becomes
// the level's mask.
void makeShapes() {
  Shapes& shapes = pribel.shapes;
  LevelMap& map = pribel.map;
  std::int16_t result = openShapes(shapes);
  if (result == 0) result = traceOutlines(map, shapes);
  if (result == 0) result = simplifyOutlines(shapes, pribel.simplicity, pribel.fidelity, map.height);
  if (result == 0) result = clearMap(map);
  if (result == 0) result = fillOutlines(map, shapes, outerOutline);
  if (result == 0) result = fillOutlines(map, shapes, holeOutline);
  if (result == 0) result = binariseMap(map);
  releaseShapes(shapes);
  if (result != 0) {
    framework.runResult = result;
    return;
  }
  beginPass(State::compose, false);
}

// Output row r: the level grey g(k + 1) inside the mask, the level-0 fill or
// what earlier levels composed outside it.
void composeRow() {
  const int W = pribel.rows.width;
  std::uint8_t* background = pribel.work[2];
  if (pribel.level > 0) {
    background = pribel.work[5];
    std::memcpy(background, outputRow(), static_cast<std::size_t>(W));
  }
  blendByMaskInto(pribel.work[3], pribel.map.rows[pribel.r], background, pribel.work[4], W, 1);
  std::memcpy(outputRow(), pribel.work[4], static_cast<std::size_t>(pribel.rows.rowBytes));
  nextRow(false, true);
  if (!lastRowDone()) return;
  ++pribel.level;
  if (pribel.level < pribel.levels - 1) {
    setLevelTables(pribel.level);
    fillLevel(pribel.work[3], pribel.level + 1);
    beginPass(State::threshold, true);
  } else if (pribel.rows.planes == 3) {
    beginPass(State::levelGreys, false);
  } else {
    beginPass(State::smoothing, false);
    pribel.readBack.startStage(framework.record->filterRect.top, framework.record->filterRect.bottom);
  }
}

void copyLevelGreys() {
  std::memcpy(pribel.map.rows[pribel.r], outputRow(), static_cast<std::size_t>(pribel.rows.width));
  nextRow(false, true);
  if (lastRowDone()) beginPass(State::regions, true);
}

// Labels of row r into the output row; they stay in the output image until
// the pieces are painted.
void labelRow() {
  const int W = pribel.rows.width;
  const std::size_t B = static_cast<std::size_t>(pribel.rows.rowBytes);
  std::memcpy(pribel.work[0], inputRow(), B);
  const bool first = pribel.r == 0;
  const std::int16_t result =
      pribel.regions.labelRow(pribel.map.rows[pribel.r], first ? nullptr : pribel.map.rows[pribel.r - 1],
                              pribel.work[0], first ? nullptr : pribel.work[2], pribel.work[1], W);
  if (result != 0) {
    framework.runResult = result;
    return;
  }
  std::memcpy(outputRow(), pribel.work[1], B);
  std::memcpy(pribel.work[2], pribel.work[1], B);
  nextRow(true, true);
  if (lastRowDone()) beginPass(State::resolve, false);
}

void resolveRow() {
  pribel.regions.resolveRow(outputRow(), pribel.rows.width);
  nextRow(false, true);
  if (!lastRowDone()) return;
  pribel.regions.computeColours();
  beginPass(State::paint, false);
}

void paintRow() {
  pribel.regions.paintRow(outputRow(), pribel.rows.width);
  nextRow(false, true);
  if (!lastRowDone()) return;
  beginPass(State::smoothing, false);
  pribel.readBack.startStage(framework.record->filterRect.top, framework.record->filterRect.bottom);
}

// outRect spans the row being written and the next unread row: each call
// reads that row into the ring, and once the ring holds the rows around the
// row being written, writes its smoothed version.
void smoothRow() {
  FilterRecord& record = *framework.record;
  RowStage& readBack = pribel.readBack;
  const bool reading = readBack.loadedRow < readBack.bottom;
  const std::uint8_t* unread = nullptr;
  if (reading) unread = outputRow() + static_cast<std::size_t>(record.outRowBytes) * (readBack.loadedRow - record.outRect.top);
  readBack.pass(reading);
  if (reading && record.outRect.bottom < record.filterRect.bottom) ++record.outRect.bottom;
  if (!pribel.smoothWindow.feed(readBack, unread)) return;
  crossSmooth(2, pribel.rows.width, pribel.rows.planes, record.filterRect, pribel.smoothWindow.readyRow,
              pribel.work[0], pribel.smoothWindow.rows());
  std::memcpy(outputRow(), pribel.work[0], static_cast<std::size_t>(pribel.rows.rowBytes));
  ++record.outRect.top;
  stepProgress();
  if (record.outRect.top >= record.filterRect.bottom) record.inRect = record.outRect = Rect16{0, 0, 0, 0};
}

void continuePribel() {
  switch (pribel.state) {
    case State::threshold: thresholdRow(); break;
    case State::shapes: makeShapes(); break;
    case State::compose: composeRow(); break;
    case State::levelGreys: copyLevelGreys(); break;
    case State::regions: labelRow(); break;
    case State::resolve: resolveRow(); break;
    case State::paint: paintRow(); break;
    case State::smoothing: smoothRow(); break;
  }
  endRowStep();
}

}  // namespace

const Effect pribelEffect{effectConstants("pribel"), configureFromConstants, preparePribel, startPribel, continuePribel,
                          finishPribel};

}  // namespace tessary
