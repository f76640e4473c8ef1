/*
 * The effect's side of the host's row-at-a-time exchange through the shared filter record.
 * prepareRows runs in prepare, requestFirstRow and RowInput::start in start, and take,
 * writeOutputRow and endRowStep in each continue call.
 */
#include "core/row_protocol.h"

#include <cstring>

#include "core/framework.h"
#include "core/parameters.h"
#include "core/progress.h"

namespace tessary {

RowGeometry prepareRows() {
  const FilterRecord& record = *framework.record;
  const Rect16& area = record.filterRect;
  RowGeometry rows;
  rows.planes = record.planes;
  rows.width = area.right - area.left;
  // For example, 200 pixels of 3 planes give 600 bytes.
  rows.rowBytes = rows.width * rows.planes;
  setProgressTotal(area.bottom - area.top);
  loadAndClampSettings();
  return rows;
}

void requestFirstRow() {
  FilterRecord& record = *framework.record;
  record.inRect = record.filterRect;
  record.inRect.bottom = static_cast<std::int16_t>(record.inRect.top + 1);
  record.outRect = record.inRect;
  record.inLoPlane = record.outLoPlane = 0;
  record.inHiPlane = record.outHiPlane = static_cast<std::int16_t>(record.planes - 1);
}

void RowInput::start() {
  const Rect16& area = framework.record->filterRect;
  startStage(area.top, area.bottom);
}

bool RowInput::take(std::uint8_t* row, std::int32_t bytes) {
  FilterRecord& record = *framework.record;
  // No row is produced once inRect passes the bottom or no data was delivered, so later stages
  // drain.
  produced = record.inRect.top < record.filterRect.bottom && record.inData != nullptr;
  if (!produced) return false;
  std::memcpy(row, record.inData, static_cast<std::size_t>(bytes));
  ++record.inRect.top;
  ++record.inRect.bottom;
  // With filterRect rows 0 to 10, taking row 9 moves top to 10, and both edges are set to 10, an
  // empty rectangle.
  if (record.inRect.top >= record.filterRect.bottom) record.inRect.top = record.inRect.bottom = record.filterRect.bottom;
  ++loadedRow;
  ++readyRow;
  return true;
}

void writeOutputRow(const std::uint8_t* row, std::int32_t bytes) {
  FilterRecord& record = *framework.record;
  std::memcpy(record.outData, row, static_cast<std::size_t>(bytes));
  ++record.outRect.top;
  ++record.outRect.bottom;
  // The zeroed rectangles also end runPreview's loop.
  if (record.outRect.top >= record.filterRect.bottom) record.inRect = record.outRect = Rect16{0, 0, 0, 0};
  stepProgress();
}

void endRowStep() {
  // Stopping here leaves the rectangles as they are; the nonzero run result ends the run.
  if (checkAbort()) framework.runResult = resultStop;
}

}  // namespace tessary
