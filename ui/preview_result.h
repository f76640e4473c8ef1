// The Preview button's run, which replaces the result view's picture only
// when it succeeds.
#pragma once

#include <cstdint>

#include "core/filter_record.h"
#include "core/preview.h"

namespace tessary::ui {

// Runs the effect on `region` into `spare` (created at the size of the
// shown result on first use), which then trades places with the shown
// preview.result. Any failure leaves the shown result as it was; every
// failure but a stop has shown message 300. The wait cursor shows as the run
// starts, the globe turns with its rows, and the arrow comes back at its end.
std::int16_t runPreviewKeepingResult(const Rect16& region, PreviewImage& spare);

}  // namespace tessary::ui
