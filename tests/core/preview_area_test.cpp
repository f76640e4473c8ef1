// Sizing the preview area from the host's allowance, and gathering it.
#include <gtest/gtest.h>

#include <cstring>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/preview.h"
#include "tests/core/test_effect.h"
#include "platform/posix/test_hooks.h"
#include "tests/harness/test_host.h"

namespace tessary::testkit {
namespace {

class PreviewAreaTest : public ::testing::Test {
 protected:
  // Prepares a run with the dialog pending on a width x height selection.
  std::unique_ptr<TestHost> prepared(int width, int height, int planes, std::int32_t memoryLimit) {
    auto host = std::make_unique<TestHost>(entryOf(testEffect), Image(width, height, planes));
    host->record.memoryLimit = memoryLimit;
    EXPECT_EQ(host->call(selectorParameters), 0);
    EXPECT_EQ(host->call(selectorPrepare), 0);
    return host;
  }
};

// The effect declares 5 x width x planes of its own. Worked by hand:
// budget = limit x 3 / 4; need = planes x (w h + 10000); the whole selection
// when need + own + 100000 < budget and need < 16000000; else a square of
// half side sqrt(min(budget - 10000 planes - own - 100000, 16000000) / planes)
// / 2 around the centre, clipped to the selection.
TEST_F(PreviewAreaTest, AreaAndDeclaredMemoryFollowTheAllowance) {
  const struct {
    const char* name;
    int width, height, planes;
    Rect32 selection;  // left, top, right, bottom
    std::int32_t memoryLimit;
    Rect32 area;
    std::int32_t bufferSpace;  // -1: not declared
  } cases[] = {
      // 1500 + 3 x (8000 + 10000) + 100000.
      {"whole area when it fits", 100, 80, 3, {0, 0, 100, 80}, 10000000, {0, 0, 100, 80}, 155500},
      // budget 300000; 300000 - 10000 - 5000 - 100000 = 185000; sqrt 430.1,
      // half 215 around (500, 300).
      {"square when memory is short", 1000, 600, 1, {0, 0, 1000, 600}, 400000, {285, 85, 715, 515}, 300000},
      // budget 150000; 150000 - 10000 - 5000 - 100000 = 35000; sqrt 187.08,
      // half 93 around (500, 220), clipped to the 40 rows.
      {"long thin selection", 1000, 600, 1, {0, 200, 1000, 240}, 200000, {407, 200, 593, 240}, 150000},
      // need 18030000 is over the cap: 16000000 / 3 = 5333333, sqrt 2309.4,
      // half 1154 around (1500, 1000), clipped to the 2000 rows.
      {"source capped at 16000000 bytes", 3000, 2000, 3, {0, 0, 3000, 2000}, 200000000, {346, 0, 2654, 2000},
       150000000},
      // 133333 x 3 / 4 = 99999.
      {"budget below 100000", 50, 50, 1, {0, 0, 50, 50}, 133333, {0, 0, 0, 0}, -1},
      // 1000000000 x 3 and 2000000000 x 3 overflow 32 bits: the budget must
      // not wrap around.
      {"allowance of a thousand million", 50, 50, 1, {0, 0, 50, 50}, 1000000000, {0, 0, 50, 50}, 250 + 12500 + 100000},
      {"allowance of two thousand million", 50, 50, 1, {0, 0, 50, 50}, 2000000000, {0, 0, 50, 50},
       250 + 12500 + 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = std::make_unique<TestHost>(entryOf(testEffect), Image(c.width, c.height, c.planes));
    host->record.memoryLimit = c.memoryLimit;
    host->setRect(c.selection.left, c.selection.top, c.selection.right, c.selection.bottom);
    ASSERT_EQ(host->call(selectorParameters), 0);
    ASSERT_EQ(host->call(selectorPrepare), 0);
    const Rect32& area = preview.previewArea;
    const bool available = c.area.right > c.area.left;
    if (available) {
      EXPECT_EQ(area.left, c.area.left);
      EXPECT_EQ(area.top, c.area.top);
      EXPECT_EQ(area.right, c.area.right);
      EXPECT_EQ(area.bottom, c.area.bottom);
    } else {
      EXPECT_TRUE(area.empty());
    }
    EXPECT_EQ(dispatchState.proxyAvailable, available);
    if (c.bufferSpace >= 0) {
      EXPECT_EQ(host->record.bufferSpace, c.bufferSpace);
    }
  }
}

TEST_F(PreviewAreaTest, GatheringCopiesTheAreaRowByRowThenAsksForOneMoreCall) {
  Image image(1000, 600, 1);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 1000; ++x) image.at(x, y) = static_cast<std::uint8_t>(x ^ y);
  }
  auto host = std::make_unique<TestHost>(entryOf(testEffect), image);
  host->record.memoryLimit = 400000;
  ASSERT_EQ(host->call(selectorParameters), 0);
  ASSERT_EQ(host->call(selectorPrepare), 0);
  ASSERT_EQ(host->call(selectorStart), 0);
  EXPECT_EQ(host->record.inRect.top, 85);
  EXPECT_EQ(host->record.inRect.bottom, 86);
  EXPECT_EQ(host->record.inRect.left, 285);
  EXPECT_EQ(host->record.inRect.right, 715);
  for (int row = 0; row < 430; ++row) ASSERT_EQ(host->call(selectorContinue), 0);
  EXPECT_TRUE(dispatchState.proxyGathered);
  const Rect16 onePixel{0, 0, 1, 1};
  EXPECT_EQ(std::memcmp(&host->record.inRect, &onePixel, sizeof onePixel), 0);
  for (int y : {0, 1, 214, 429}) {
    for (int x : {0, 7, 429}) EXPECT_EQ(preview.source.rows[y][x], image.at(285 + x, 85 + y));
  }
  // The run ends before the dialog was shown: finish releases the images.
  EXPECT_EQ(host->call(selectorFinish), 0);
  EXPECT_EQ(preview.source.block, nullptr);
}

TEST_F(PreviewAreaTest, FinishWhileGatheringReleasesTheImages) {
  auto host = prepared(20, 20, 3, 10000000);
  ASSERT_EQ(host->call(selectorStart), 0);
  for (int row = 0; row < 5; ++row) ASSERT_EQ(host->call(selectorContinue), 0);
  EXPECT_NE(preview.source.block, nullptr);
  EXPECT_EQ(host->call(selectorFinish), 0);
  EXPECT_EQ(preview.source.block, nullptr);
  EXPECT_EQ(platform::test::liveBlockCount(), 1);  // the parameter block
}

}  // namespace
}  // namespace tessary::testkit
