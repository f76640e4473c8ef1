// The one-row-per-call protocol from the effect's side: request the first
// row, take each delivered source row, hand back each finished row.
#pragma once

#include <cstdint>

#include "core/row_stage.h"

namespace tessary {

// The rows an effect works on: W pixels of P planes, L = W P bytes.
struct RowGeometry {
  int width = 0, planes = 1, rowBytes = 0;
};

// The first steps of every prepareEffect: reads the geometry of filterRect,
// sets the progress total to its rows, and loads and clamps the settings.
RowGeometry prepareRows();

// Source and destination: the first row of filterRect, all planes.
void requestFirstRow();

// The first stage of every chain: the source rows the host delivers.
class RowInput : public RowStage {
 public:
  void start();  // rows of filterRect
  // Copies `bytes` delivered bytes into `row` and moves inRect down one row
  // (empty at the bottom after the last). Returns and sets `produced`.
  bool take(std::uint8_t* row, std::int32_t bytes);
};

// Copies a finished row into outData and moves outRect down; after the last
// row both rectangles become all zeros and the host stops calling. Steps
// progress.
void writeOutputRow(const std::uint8_t* row, std::int32_t bytes);

// The end of every continue call: an abort request stops the run.
void endRowStep();

}  // namespace tessary
