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
  for (int planes : {1, 3}) {
    const Image source = testImage(60, 50, planes, 7);
    auto h = host(source);
    h->setRect(10, 5, 45, 40);
    ASSERT_EQ(h->runRepeat(), 0);
    // The same pixels as filtering the cut-out rectangle on its own.
    Image cut(35, 35, planes);
    for (int y = 0; y < 35; ++y) std::copy_n(source.row(y + 5) + 10 * planes, 35 * planes, cut.row(y));
    auto alone = host(cut);
    ASSERT_EQ(alone->runRepeat(), 0);
    for (int y = 0; y < source.height; ++y) {
      for (int x = 0; x < source.width; ++x) {
        const bool inside = x >= 10 && x < 45 && y >= 5 && y < 40;
        for (int c = 0; c < planes; ++c) {
          ASSERT_EQ(h->image.at(x, y, c), inside ? alone->image.at(x - 10, y - 5, c) : source.at(x, y, c))
              << x << "," << y;
        }
      }
    }
  }
}

TEST_P(StrokeEffect, AbortStopsTheRunAndFreesEverything) {
  const int base = platform::test::liveBlockCount();
  {
    auto h = host(testImage(40, 40, 3, 1));
    h->abortAfterCalls = 15;
    EXPECT_EQ(h->runRepeat(), 1);
    EXPECT_EQ(h->continueCalls, 15);
    EXPECT_LT(h->writtenRows.size(), 40u);
    EXPECT_TRUE(h->messages.empty());
  }
  EXPECT_EQ(platform::test::liveBlockCount(), base);
}

TEST_P(StrokeEffect, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  for (int planes : {1, 3}) {
    const int base = platform::test::liveBlockCount();
    int failures = 0;
    for (int n = 1;; ++n) {
      auto h = host(testImage(30, 30, planes, 1));
      ASSERT_EQ(h->call(selectorPrepare), 0);
      platform::test::failAllocation(n);
      const std::int16_t result = h->call(selectorStart);
      platform::test::failAllocation(0);
      h->call(selectorFinish);
      EXPECT_EQ(platform::test::liveBlockCount(), base) << "allocation " << n;
      if (result == 0) break;
      EXPECT_EQ(result, resultOutOfMemory) << "allocation " << n;
      EXPECT_TRUE(h->messages.empty());
      ++failures;
      ASSERT_LT(n, 1000);
    }
    EXPECT_GT(failures, 30);  // every buffer's allocation was made to fail in turn
  }
}

INSTANTIATE_TEST_SUITE_P(Stroke, StrokeEffect, ::testing::Values(&lumtarEffect, &hesketEffect),
                         [](const auto& info) { return std::string(info.param->constants.name); });

}  // namespace
}  // namespace tessary::testkit
