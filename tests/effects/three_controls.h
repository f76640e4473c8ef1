// Runs of an effect with all three stored controls set, for the effects
// whose third control matters.
#pragma once

#include "tests/effects/reference.h"

namespace tessary::testkit {

struct Controls {
  int value1, value2, value3;
};

inline void storeControls(TestHost& host, const Controls& controls) {
  EffectParameters& parameters = host.createParameters();
  parameters.slider1 = static_cast<std::int16_t>(controls.value1);
  parameters.slider2 = static_cast<std::int16_t>(controls.value2);
  parameters.slider3 = static_cast<std::int16_t>(controls.value3);
}

// The filtered image; the host colours are 0xRRGGBB.
inline Image runEffect(const Effect& effect, const Image& source, const Controls& controls,
                       std::uint32_t foreground = 0x000000, std::uint32_t background = 0xFFFFFF) {
  return runEffect(effect, source, controls.value1, controls.value2, foreground, background, controls.value3);
}

// The rows written and the continue call that wrote each.
inline RowTiming timeRows(const Effect& effect, const Image& source, const Controls& controls) {
  return timeRows(effect, source, controls.value1, controls.value2, controls.value3);
}

// Rows 0 ... height - 1 written in calls lag ... height - 1 + lag.
inline RowTiming steadyTiming(int height, int lag) {
  RowTiming timing;
  for (int y = 0; y < height; ++y) {
    timing.rows.push_back(y);
    timing.calls.push_back(y + lag);
  }
  return timing;
}

}  // namespace tessary::testkit
