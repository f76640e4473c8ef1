/*
 * Counts progress steps against a total and polls for an abort. During a preview run, checkAbort
 * makes no host calls; it only animates the cursor and never reports an abort. Scaled progress
 * turns a count of work items into a fixed number of steps.
 */
#include "core/progress.h"

#include "core/cursor.h"
#include "core/framework.h"

namespace tessary {
namespace {

struct Progress {
  std::int32_t count = 0, total = 0;
};

struct ScaledProgress {
  std::int32_t done = 0, items = 0, scale = 0, shown = 0;
};

Progress progress;
ScaledProgress scaled;

}  // namespace

void setProgressTotal(std::int32_t total) { progress = {0, total}; }
void stepProgress() { ++progress.count; }
std::int32_t progressCount() { return progress.count; }

bool checkAbort() {
  if (framework.previewRun) {
    animateCursor(progress.count);
    return false;
  }
  FilterRecord* record = framework.record;
  // Only the low byte of abortProc's result is tested.
  if (record->abortProc != nullptr && (record->abortProc() & 0xFF) != 0) return true;
  if (record->progressProc != nullptr) record->progressProc(progress.count, progress.total);
  return false;
}

void startScaledProgress(std::int32_t items, std::int32_t scale) { scaled = {0, items, scale, 0}; }

void stepScaledProgress() {
  if (scaled.items <= 0) return;  // nothing to spread the steps over
  // With 4 items and scale 10, the targets are 2, 5, 7 and 10, so all the items together make
  // exactly 10 steps. The double keeps scale times done from overflowing.
  auto target = static_cast<std::int32_t>(static_cast<double>(scaled.scale) * (scaled.done + 1) / scaled.items);
  ++scaled.done;
  for (; scaled.shown < target; ++scaled.shown) stepProgress();
}

}  // namespace tessary
