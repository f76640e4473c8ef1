// Process-wide state shared by every part of a plug-in: the host's record of
// the current call, the run result, the live control values and what
// configureEffect set. One copy per loaded library.
#pragma once

#include <cstdint>

#include "core/effect.h"
#include "core/effect_parameters.h"
#include "core/filter_record.h"

namespace tessary {

struct TextureSettings {
  std::int16_t type, scaling, relief, invert, lightPosition;
  char path[texturePathBytes];
};

// The values the dialog shows and the effect uses.
struct LiveValues {
  std::int16_t sliderValue1, sliderValue2, sliderValue3;
  TextureSettings texture;
};

struct Framework {
  const Effect* effect = nullptr;
  FilterRecord* record = nullptr;  // stored at every non-about call
  std::int16_t runResult = 0;
  bool previewRun = false;          // the effect runs for the dialog's preview
  // Set by configureEffect.
  std::int16_t minimumSize = 0;
  bool needsDistinctColours = false;
  bool textureFlag = false;
  // Size of filterRect, recorded at prepare.
  std::int32_t filterWidth = 0, filterHeight = 0;
  // Rows above or below an output row that the effect reads, summed over its
  // stages at prepare; -1 when its rows depend on more than a window of rows.
  std::int32_t rowReach = 0;
};

extern Framework framework;
extern LiveValues live;

// Ends a startEffect that failed: the effect's finishEffect frees whatever
// was taken, and the run ends with `result` (-108 when memory ran out).
void abandonStart(std::int16_t result);

// Adds a stage that reads `rows` rows above or below the row it works on to
// the effect's row reach.
void countRowReach(int rows);

// Says at prepare that the effect's output rows depend on more than a window
// of input rows, so only a run over the whole rectangle gives its pixels.
void rowsNotLocal();

namespace test {
// Forgets everything a run left behind: the state of a freshly loaded library.
void resetFramework();
}  // namespace test

}  // namespace tessary
