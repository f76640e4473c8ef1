// Sizing the preview area from the host's allowance, and gathering it.
#include <gtest/gtest.h>

#include <cmath>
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

TEST_F(PreviewAreaTest, WholeAreaWhenItFits) {
  auto host = prepared(100, 80, 3, 10000000);
  const Rect32& area = preview.previewArea;
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 100);
  EXPECT_EQ(area.bottom, 80);
  // The effect's own need (5 x width x planes) plus the source and the reserve.
  EXPECT_EQ(host->record.bufferSpace, 1500 + 3 * (100 * 80 + 10000) + 100000);
  EXPECT_TRUE(dispatchState.proxyAvailable);
}

TEST_F(PreviewAreaTest, SquareCentredWhenMemoryIsShort) {
  // budget 300000; avail = 300000 - 10000 - 5 x 1000 - 100000 = 185000;
  // sqrt(185000) = 430.1 -> 430, half 215; centre (500, 300).
  auto host = prepared(1000, 600, 1, 400000);
  const Rect32& area = preview.previewArea;
  EXPECT_EQ(area.left, 285);
  EXPECT_EQ(area.right, 715);
  EXPECT_EQ(area.top, 85);
  EXPECT_EQ(area.bottom, 515);
  EXPECT_EQ(host->record.bufferSpace, 300000);
}

TEST_F(PreviewAreaTest, LongThinSelectionIsClippedToItsShortSide) {
  // A selection 40 rows high at rows 200 ... 240. budget 150000; avail =
  // 150000 - 10000 - 5000 - 100000 = 35000; sqrt 187.08 -> 187, half 93;
  // centre (500, 220).
  auto host = std::make_unique<TestHost>(entryOf(testEffect), Image(1000, 600, 1));
  host->record.memoryLimit = 200000;
  host->setRect(0, 200, 1000, 240);
  ASSERT_EQ(host->call(selectorParameters), 0);
  ASSERT_EQ(host->call(selectorPrepare), 0);
  const Rect32& area = preview.previewArea;
  EXPECT_EQ(area.top, 200);
  EXPECT_EQ(area.bottom, 240);
  EXPECT_EQ(area.left, 500 - 93);
  EXPECT_EQ(area.right, 500 + 93);
}

TEST_F(PreviewAreaTest, SourceIsCappedAtSixteenMillionBytes) {
  // 3000 x 2000 x 3 needs 18 million bytes: the square case even with plenty
  // of memory, clipped to the selection's height.
  auto host = prepared(3000, 2000, 3, 200000000);
  const Rect32& area = preview.previewArea;
  const int side = static_cast<int>(std::sqrt(16000000.0 / 3)) / 2 * 2;
  EXPECT_EQ(area.width(), side);
  EXPECT_EQ(area.left, 1500 - side / 2);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.bottom, 2000);
}

TEST_F(PreviewAreaTest, BudgetBelowOneHundredThousandGivesNoArea) {
  auto host = prepared(50, 50, 1, 133333);
  EXPECT_TRUE(preview.previewArea.empty());
  EXPECT_FALSE(dispatchState.proxyAvailable);
}

TEST_F(PreviewAreaTest, ALargeAllowanceDoesNotWrapAround) {
  auto host = prepared(50, 50, 1, 2000000000);
  EXPECT_FALSE(preview.previewArea.empty());
  EXPECT_TRUE(dispatchState.proxyAvailable);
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
