// What both tone plug-ins owe the host: refusals at prepare, grey and RGB
// runs, abort, and memory failures that free everything.
#include <gtest/gtest.h>

#include "effects/dovrak/dovrak.h"
#include "effects/pewlin/pewlin.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

// The exact text expected for equal colours. Messages are compared character for character, so any
// change in wording fails the test.
const char* const equalColoursMessage =
    "This effect uses the foreground and background colors. Since they are the same, all details in the image will "
    "be lost. Please ensure that the foreground and background colors are different.";
// The exact text expected when either side of the area is too small.
const char* const tooSmallMessage =
    "The image or selection to be filtered is too small. Please choose a larger image or selection.";

// Parameterised on the effect's descriptor, so every test runs once for dovrak and once for
// pewlin.
class ToneEffect : public ::testing::TestWithParam<const Effect*> {
 protected:
  // Fills only the two sliders, taking each effect's own default values, so the same test body
  // suits both effects.
  std::unique_ptr<TestHost> host(const Image& image) {
    auto made = std::make_unique<TestHost>(entryOf(*GetParam()), image);
    made->createParameters();  // the test's own block: no allocation by the plug-in
    made->parameters()->slider1 = GetParam()->constants.sliders[0].defaultValue;
    made->parameters()->slider2 = GetParam()->constants.sliders[1].defaultValue;
    return made;
  }
};

// The refusal must come for grey and RGB alike: return 1, a single message with exactly this text,
// and no rows written.
TEST_P(ToneEffect, RefusesEqualColours) {
  for (int planes : {1, 3}) {
    auto h = host(testImage(30, 30, planes, 1));
    h->setColours(0x336699, 0x336699);
    EXPECT_EQ(h->runRepeat(), 1);
    ASSERT_EQ(h->messages.size(), 1u);
    EXPECT_EQ(h->messages[0], equalColoursMessage);
    EXPECT_TRUE(h->writtenRows.empty());
  }
}

// A side of 25 in either direction is refused with the too-small text. A 26 x 26 RGB area runs and
// records 26 written rows, so 26 is the smallest side accepted.
TEST_P(ToneEffect, RefusesAreasUnder26Pixels) {
  for (auto [width, height] : {std::pair{25, 40}, std::pair{40, 25}}) {
    auto h = host(testImage(width, height, 1, 1));
    EXPECT_EQ(h->runRepeat(), 1);
    ASSERT_EQ(h->messages.size(), 1u);
    EXPECT_EQ(h->messages[0], tooSmallMessage);
  }
  auto exact = host(testImage(26, 26, 3, 1));
  EXPECT_EQ(exact->runRepeat(), 0);
  EXPECT_TRUE(exact->messages.empty());
  EXPECT_EQ(exact->writtenRows.size(), 26u);
}

TEST_P(ToneEffect, FiltersOnlyTheSelectedRectangle) {
  expectOnlyTheRectangleFiltered([&](const Image& image) { return host(image); }, testImage(60, 50, 3, 7), 10, 5, 45, 40);
}

TEST_P(ToneEffect, AbortStopsTheRunAndFreesEverything) {
  expectAbortStopsTheRun([&](const Image& image) { return host(image); }, testImage(40, 40, 3, 1), 15);
}

// Grey and RGB are both tried, because each layout must show more than ten separate allocation
// points in start, each of which fails cleanly.
TEST_P(ToneEffect, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  for (int planes : {1, 3}) {
    const auto failed = failEachStartAllocation([&] { return host(testImage(30, 30, planes, 1)); });
    expectEachOutOfMemory(failed);
    EXPECT_GT(failed.size(), 10u);  // every buffer's allocation was made to fail in turn
  }
}

// Each instance is named after the effect's constants.name, which gtest then shows in the test
// name.
INSTANTIATE_TEST_SUITE_P(Both, ToneEffect, ::testing::Values(&dovrakEffect, &pewlinEffect),
                         [](const auto& info) { return std::string(info.param->constants.name); });

}  // namespace
}  // namespace tessary::testkit
