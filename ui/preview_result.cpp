/*
 * Runs the preview into a hidden second image and shows it only after a successful run.
 */
#include "ui/preview_result.h"

#include <utility>

#include "core/cursor.h"
#include "core/errors.h"
#include "core/framework.h"
#include "core/preview_run.h"

namespace tessary::ui {

std::int16_t runPreviewKeepingResult(const Rect16& region, PreviewImage& spare) {
  if (spare.rows == nullptr &&
      !createPreviewImage(spare, preview.result.width, preview.result.height, framework.record->planes)) {
    showError(resultOutOfMemory);
    return resultOutOfMemory;
  }
  showWaitCursor();
  // After the swap the run writes into the spare; on success the old picture becomes the next
  // spare.
  std::swap(preview.result, spare);
  const std::int16_t result = runPreview(region);
  if (result != 0) std::swap(preview.result, spare);
  animateCursor(-1);
  return result;
}

}  // namespace tessary::ui
