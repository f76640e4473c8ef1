// A small effect for framework tests: each output row is the mean of the
// source rows above, at and below it (a 3-row window, mirrored at the
// borders). It records which hooks ran.
#pragma once

#include <string>
#include <vector>

#include "core/effect.h"

namespace tessary::testkit {

extern const EffectConstants testEffectConstants;
extern const Effect testEffect;

struct TestEffectLog {
  std::vector<std::string> hooks;
  int startFailsAtAllocation = 0;  // make the n-th allocation of startEffect fail
  int prepareFailsAt = 0;          // the n-th prepare of a run ends it with resultOutOfMemory
  bool previewRunSeen = false;
  std::vector<int> preparedSlider1;  // sliderValue1 after each prepare
  bool rowsNotLocal = false;         // prepare says the rows are not local, before its window
};
extern TestEffectLog testEffectLog;

}  // namespace tessary::testkit
