/*
 * Runs an effect's hooks over a region of the preview, with runHooks playing the host's part.
 * runPreview first puts the region, new row buffers and matching row lengths into the shared
 * filter record. Each loop pass copies a source row in, calls continueEffect, and copies the
 * written row into preview.result. previewRun is set during the run, and the replaced fields are
 * restored on every exit.
 */
#include "core/preview_run.h"

#include <cstring>

#include "core/errors.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/preview.h"

namespace tessary {
namespace {

// The record fields a preview run replaces, put back on every exit.
struct SavedRecord {
  void* inData;
  void* outData;
  Rect16 filterRect;
  std::int32_t inRowBytes, outRowBytes;
};

constexpr int kOutputRows = 50;

void runHooks(FilterRecord& record) {
  const Effect& effect = *framework.effect;
  const Rect32& area = preview.previewArea;
  effect.prepareEffect();
  // A failure in prepareEffect skips startEffect, the row loop and finishEffect alike.
  if (framework.runResult != 0) return;
  effect.startEffect();
  auto* input = static_cast<std::uint8_t*>(record.inData);
  auto* output = static_cast<std::uint8_t*>(record.outData);
  const std::size_t planes = static_cast<std::size_t>(record.planes);
  // The effect's own calls move inRect and outRect down and empty them after the last row, which
  // ends the loop; a failure or stop set by any hook ends it sooner.
  while (framework.runResult == 0 && (!isEmpty(record.inRect) || !isEmpty(record.outRect))) {
    const Rect16& region = record.filterRect;
    if (!isEmpty(record.inRect) && record.inRect.top < region.bottom) {
      // Source rows are indexed from the preview area's top, result rows from the region's top.
      const std::uint8_t* source = preview.source.rows[record.inRect.top - area.top];
      std::memcpy(input, source + (region.left - area.left) * planes, static_cast<std::size_t>(record.inRowBytes));
    }
    // At most 50 rows fit in outData.
    for (std::int32_t y = record.outRect.top; y < record.outRect.bottom && y - record.outRect.top < kOutputRows; ++y) {
      std::memcpy(output + (y - record.outRect.top) * record.outRowBytes, preview.result.rows[y - region.top],
                  static_cast<std::size_t>(record.outRowBytes));
    }
    // Read before the call, because writeOutputRow advances outRect and zeroes it after the last
    // row.
    const std::int16_t outputTop = record.outRect.top;
    const bool wroteRow = !isEmpty(record.outRect);
    effect.continueEffect();
    if (wroteRow) {
      std::memcpy(preview.result.rows[outputTop - region.top], output, static_cast<std::size_t>(record.outRowBytes));
    }
  }
  effect.finishEffect();
}

}  // namespace

std::int16_t runPreview(const Rect16& region) {
  // A region smaller than the effect accepts (a preview area cut down by a
  // small memory allowance) would have its windows reach outside the rows.
  if (region.right - region.left < framework.minimumSize || region.bottom - region.top < framework.minimumSize) {
    return resultStop;
  }
  FilterRecord& record = *framework.record;
  const SavedRecord saved{record.inData, record.outData, record.filterRect, record.inRowBytes, record.outRowBytes};
  framework.previewRun = true;
  framework.runResult = 0;
  record.inData = record.outData = nullptr;
  record.filterRect = region;
  // A region 100 pixels wide with 3 planes gives 300-byte rows: a 300-byte input block and a
  // 15000-byte output block.
  record.outRowBytes = (region.right - region.left) * record.planes;
  record.inRowBytes = record.outRowBytes;

  record.inData = allocateBlock(record.inRowBytes);
  record.outData = allocateBlock(kOutputRows * record.outRowBytes);
  if (record.inData == nullptr || record.outData == nullptr) {
    framework.runResult = resultOutOfMemory;
  } else {
    runHooks(record);
  }

  freeBlock(record.inData);
  freeBlock(record.outData);
  record.inData = saved.inData;
  record.outData = saved.outData;
  record.filterRect = saved.filterRect;
  record.inRowBytes = saved.inRowBytes;
  record.outRowBytes = saved.outRowBytes;
  framework.previewRun = false;

  const std::int16_t result = framework.runResult;
  // Any result other than 0 or a stop shows the out-of-memory message, whatever the failure was.
  if (result != 0 && result != resultStop) showError(resultOutOfMemory);
  framework.runResult = 0;
  return result;
}

}  // namespace tessary
