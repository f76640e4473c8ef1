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
  TestHost host(entryOf(effect), source);
  storeControls(host, controls);
  host.setColours(foreground, background);
  EXPECT_EQ(host.runRepeat(), 0);
  return host.image;
}

// The rows written and the continue call that wrote each.
inline RowTiming timeRows(const Effect& effect, const Image& source, const Controls& controls) {
  TestHost host(entryOf(effect), source);
  storeControls(host, controls);
  RowTiming timing;
  EXPECT_EQ(host.call(selectorPrepare), 0);
  EXPECT_EQ(host.call(selectorStart), 0);
  const int callLimit = 4 * source.height;  // stops an effect that never ends its run
  for (int call = 0; (!isEmpty(host.record.inRect) || !isEmpty(host.record.outRect)) && call < callLimit; ++call) {
    const std::size_t before = host.writtenRows.size();
    EXPECT_EQ(host.call(selectorContinue), 0);
    if (host.writtenRows.size() > before) timing.calls.push_back(call);
  }
  host.call(selectorFinish);
  timing.rows = host.writtenRows;
  return timing;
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
