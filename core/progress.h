// Progress reporting and abort polling through the host, or through the busy
// cursor during a preview run.
#pragma once

#include <cstdint>

namespace tessary {

void setProgressTotal(std::int32_t total);  // count = 0
void stepProgress();                        // count += 1
// True when the run is to stop. Outside a preview run it asks the host's
// abortProc, then reports progress; during one it only turns the globe.
bool checkAbort();

// For effects that count work items rather than rows: `scale` progress
// steps spread over `items` items.
void startScaledProgress(std::int32_t items, std::int32_t scale);
void stepScaledProgress();

std::int32_t progressCount();

}  // namespace tessary
