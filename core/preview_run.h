// Runs the effect's own hooks over a small region of the gathered preview
// source, writing into the preview result image, without calling the host.
#pragma once

#include <cstdint>

#include "core/filter_record.h"

namespace tessary {

// Runs the effect with the live values on `region` (image coordinates,
// inside the preview area) into preview.result. Returns 0 (done), 1
// (stopped, or a region below the effect's minimum size, which is not run)
// or the failure; any other result than 0 and 1 shows message 300. The run
// result is cleared afterwards, the record restored.
std::int16_t runPreview(const Rect16& region);

}  // namespace tessary
