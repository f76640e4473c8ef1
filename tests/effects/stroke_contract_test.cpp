// What the stroke plug-ins owe the host: refusals of small areas, grey and
// RGB runs over a selected rectangle, abort, and memory failures that free
// everything.
#include <gtest/gtest.h>

#include "effects/hesket/hesket.h"
#include "effects/lumtar/lumtar.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

const char* const tooSmallMessage =
    "The image or selection to be filtered is too small. Please choose a larger image or selection.";

class StrokeEffect : public ::testing::TestWithParam<const Effect*> {
 protected:
  // The plug-in with its defaults, or with the sliders given.
  std::unique_ptr<TestHost> host(const Image& image, int slider1 = -1, int slider3 = -1) {
    auto made = std::make_unique<TestHost>(entryOf(*GetParam()), image);
    made->createParameters();  // the test's own block: no allocation by the plug-in
    const SliderRange* sliders = GetParam()->constants.sliders;
    made->parameters()->slider1 = static_cast<std::int16_t>(slider1 < 0 ? sliders[0].defaultValue : slider1);
    made->parameters()->slider2 = sliders[1].defaultValue;
    made->parameters()->slider3 = static_cast<std::int16_t>(slider3 < 0 ? sliders[2].defaultValue : slider3);
    return made;
  }
};

TEST_P(StrokeEffect, RefusesAreasUnder26Pixels) {
  for (auto [width, height] : {std::pair{25, 40}, std::pair{40, 25}}) {
    auto h = host(testImage(width, height, 1, 1));
    EXPECT_EQ(h->runRepeat(), 1);
    ASSERT_EQ(h->messages.size(), 1u);
    EXPECT_EQ(h->messages[0], tooSmallMessage);
  }
  // The largest bands on the smallest area.
  auto exact = host(testImage(26, 26, 3, 1), GetParam()->constants.sliders[0].maximum);
  EXPECT_EQ(exact->runRepeat(), 0);
  EXPECT_TRUE(exact->messages.empty());
  EXPECT_EQ(exact->writtenRows.size(), 26u);
}

TEST_P(StrokeEffect, FiltersOnlyTheSelectedRectangle) {
  for (int planes : {1, 3}) expectOnlyTheRectangleFiltered([&](const Image& image) { return host(image); }, testImage(60, 50, planes, 7), 10, 5, 45, 40);
}

TEST_P(StrokeEffect, AbortStopsTheRunAndFreesEverything) {
  expectAbortStopsTheRun([&](const Image& image) { return host(image); }, testImage(40, 40, 3, 1), 15);
}

TEST_P(StrokeEffect, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  for (int planes : {1, 3}) {
    const auto failed = failEachStartAllocation([&] { return host(testImage(30, 30, planes, 1)); });
    expectEachOutOfMemory(failed);
    EXPECT_GT(failed.size(), 30u);  // every buffer's allocation was made to fail in turn
  }
}

INSTANTIATE_TEST_SUITE_P(Stroke, StrokeEffect, ::testing::Values(&lumtarEffect, &hesketEffect),
                         [](const auto& info) { return std::string(info.param->constants.name); });

}  // namespace
}  // namespace tessary::testkit
