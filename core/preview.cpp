/*
 * Sizes and fills the dialog's preview. computePreviewArea runs prepareEffect again, then takes
 * the whole filter rectangle if its planes fit three quarters of the host's memory allowance, or
 * else a square around its centre sized from what is left, and adds the space used to bufferSpace.
 * beginGathering asks the host for the area's first row and creates the source image; gatherRow,
 * called once per delivered row, copies it and moves inRect down until the area is done.
 * releasePreviewImages closes the display and frees both images.
 */
#include "core/preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/framework.h"
#include "core/image_block.h"

namespace tessary {

Preview preview;

namespace {

// Below this budget no preview is attempted.
constexpr std::int64_t kMinimumBudget = 100000;
// Kept free beyond the host's buffers and the source image.
constexpr std::int64_t kReserve = 100000;
// Allowed per plane on top of its pixels.
constexpr std::int64_t kPerPlane = 10000;
// Cap on the source pixels over all planes.
constexpr std::int64_t kMaxSourceBytes = 16000000;

}  // namespace

bool computePreviewArea() {
  framework.effect->prepareEffect();
  FilterRecord& record = *framework.record;
  preview.previewArea = Rect32{};
  // Three quarters of the allowance; computed wide so a large allowance
  // cannot wrap around to a negative budget.
  const std::int64_t budget =
      std::min<std::int64_t>(std::int64_t{record.memoryLimit} * 3 / 4, std::numeric_limits<std::int32_t>::max());
  if (budget < kMinimumBudget) return false;

  const Rect16& area = record.filterRect;
  const std::int64_t w = static_cast<std::int16_t>(area.right - area.left);
  const std::int64_t h = static_cast<std::int16_t>(area.bottom - area.top);
  const std::int64_t planes = record.planes;
  // For example, 3 planes of 200 x 100 need 3 x (20000 + 10000) = 90000 bytes.
  const std::int64_t need = planes * (w * h + kPerPlane);
  const std::int64_t total = record.bufferSpace + need + kReserve;
  // The whole rectangle is used when buffers, source and reserve fit under the budget.
  if (total < budget && need < kMaxSourceBytes) {
    preview.previewArea = {area.left, area.top, area.right, area.bottom};
    record.bufferSpace = static_cast<std::int32_t>(total);
    return true;
  }

  // Budget 1000000, bufferSpace 200000, 3 planes: avail = 670000, perPlane 223333, sqrt gives 472,
  // half 236.
  const std::int64_t avail = std::min(budget - planes * kPerPlane - record.bufferSpace - kReserve, kMaxSourceBytes);
  const std::int64_t perPlane = planes > 0 ? avail / planes : 0;
  const std::int32_t half =
      perPlane <= 0 ? 0 : static_cast<std::int16_t>(static_cast<std::int32_t>(std::sqrt(double(perPlane)))) / 2;
  const std::int32_t centreX = area.left + static_cast<std::int32_t>(w / 2);
  const std::int32_t centreY = area.top + static_cast<std::int32_t>(h / 2);
  // The square is clipped to the filter rectangle, so it may come out smaller or empty.
  preview.previewArea = {std::max<std::int32_t>(centreX - half, area.left), std::max<std::int32_t>(centreY - half, area.top),
                         std::min<std::int32_t>(centreX + half, area.right), std::min<std::int32_t>(centreY + half, area.bottom)};
  record.bufferSpace = static_cast<std::int32_t>(budget);
  return !preview.previewArea.empty();
}

bool createPreviewImage(PreviewImage& image, std::int32_t width, std::int32_t height, int planes) {
  image = PreviewImage{};
  // Three planes make an RGB image and any other count a grey one, at 8 bits and 72 per inch.
  image.block = createImageBlock(width, height, planes == 3 ? imageKindRgb : imageKindGrey, 8, automaticStrips, 72, 72,
                                 nullptr, false);
  auto* pixels = image.block != nullptr ? static_cast<std::uint8_t*>(platform::lockMemory(image.block)) : nullptr;
  // Each row pointer starts at column 0 of its row.
  if (pixels != nullptr) image.rowTable = buildRowTable(pixels, platform::memorySize(image.block), 0, height, 0);
  if (image.rowTable != nullptr) image.rows = static_cast<std::uint8_t**>(platform::lockMemory(image.rowTable));
  // Any step that failed frees what was made; freePreviewImage skips null handles.
  if (image.rows == nullptr) {
    freePreviewImage(image);
    return false;
  }
  image.width = width;
  image.height = height;
  return true;
}

void freePreviewImage(PreviewImage& image) {
  // The row table is freed first, then the image it points into.
  for (platform::MemoryHandle handle : {image.rowTable, image.block}) {
    if (handle == nullptr) continue;
    platform::unlockMemory(handle);
    platform::freeMemory(handle);
  }
  image = PreviewImage{};
}

void beginGathering() {
  FilterRecord& record = *framework.record;
  // These reset without freeing, so images from an earlier run must already have been released.
  preview.source = PreviewImage{};
  preview.result = PreviewImage{};
  const Rect32& area = preview.previewArea;
  // The area's first row, one row high across its width.
  record.inRect = Rect16{static_cast<std::int16_t>(area.top), static_cast<std::int16_t>(area.left),
                         static_cast<std::int16_t>(area.top + 1), static_cast<std::int16_t>(area.right)};
  if (!createPreviewImage(preview.source, area.width(), area.height(), record.planes)) {
    // Failure is reported only through runResult.
    framework.runResult = resultOutOfMemory;
  }
}

bool gatherRow() {
  FilterRecord& record = *framework.record;
  const Rect32& area = preview.previewArea;
  // Rows outside the area or without data are skipped but still move inRect on.
  const std::int32_t row = record.inRect.top - area.top;
  if (row >= 0 && row < area.height() && record.inData != nullptr) {
    std::memcpy(preview.source.rows[row], record.inData, static_cast<std::size_t>(record.planes) * area.width());
  }
  ++record.inRect.top;
  ++record.inRect.bottom;
  if (record.inRect.top < area.bottom) return false;
  // One more call is needed, in which the dialog is shown.
  record.inRect = Rect16{0, 0, 1, 1};
  return true;
}

void releasePreviewImages() {
  // Cleared after the call so that a second release does not close the display again.
  if (preview.closeDisplay != nullptr) preview.closeDisplay();
  preview.closeDisplay = nullptr;
  freePreviewImage(preview.source);
  freePreviewImage(preview.result);
  if (framework.runResult != 0) {
    framework.record->inRect = Rect16{0, 0, 0, 0};
    framework.record->outRect = Rect16{0, 0, 0, 0};
  }
}

}  // namespace tessary
