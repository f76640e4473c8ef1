// Memory, progress, the busy cursor, error messages and the random generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cursor.h"
#include "core/errors.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/random.h"
#include "platform/posix/native_host.h"
#include "platform/posix/test_hooks.h"
#include "tests/core/test_effect.h"
#include "tests/harness/test_host.h"

namespace tessary::testkit {
namespace {

// The hook fails the third allocation, so allocateRows returns 1 with rows 0 and 1 allocated and
// row 2 null, and the live block count rises by exactly two. freeRows over all five entries then
// releases those two, brings the count back and nulls every entry, including those never
// allocated.
TEST(Memory, AllocateRowsFailingAtTheThirdOfFiveKeepsTheFirstTwo) {
  const int before = platform::test::liveBlockCount();
  std::uint8_t* rows[5] = {};
  platform::test::failAllocation(3);
  EXPECT_EQ(allocateRows(rows, 5, 2, 10, 3), 1);
  EXPECT_NE(rows[0], nullptr);
  EXPECT_NE(rows[1], nullptr);
  EXPECT_EQ(rows[2], nullptr);
  EXPECT_EQ(platform::test::liveBlockCount(), before + 2);
  freeRows(5, rows);
  EXPECT_EQ(platform::test::liveBlockCount(), before);
  for (std::uint8_t* row : rows) EXPECT_EQ(row, nullptr);
}

TEST(Memory, RowsArePaddedByTheMarginOnBothSides) {
  std::uint8_t* rows[2] = {};
  ASSERT_EQ(allocateRows(rows, 2, 3, 10, 3), 0);
  // The last argument is the plane count and the one before the width, as in the other calls, so
  // margin 3 on each side of width 10 over 3 planes gives (10 + 6) × 3 = 48 bytes per row, and
  // index 47 is the row's last byte.
  EXPECT_EQ(platform::memorySize(platform::memoryHandle(rows[0])), (10u + 6u) * 3u);
  rows[1][47] = 1;  // the last byte is usable
  freeRows(2, rows);
}

// freeBlock finds the block from the address allocateBlock returned. freeBlock(nullptr) leaves the
// live count unchanged, and an armed failure makes the very next allocateBlock return null.
TEST(Memory, BlocksAreFreedThroughTheirAddress) {
  const int before = platform::test::liveBlockCount();
  void* block = allocateBlock(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(platform::test::liveBlockCount(), before + 1);
  freeBlock(block);
  freeBlock(nullptr);
  EXPECT_EQ(platform::test::liveBlockCount(), before);
  platform::test::failAllocation(1);
  EXPECT_EQ(allocateBlock(100), nullptr);
}

// Every fixture test runs against a host wrapping the test effect on a small image. SetUp runs the
// prepare selector first, so the framework state these tests touch belongs to a prepared run, and
// a failing ASSERT there stops the test before its body.
class ServicesTest : public ::testing::Test {
 protected:
  TestHost host{entryOf(testEffect), Image(8, 8, 1)};
  void SetUp() override { ASSERT_EQ(host.call(selectorPrepare), 0); }
};

// Scaled progress spreads 100 steps over 3 items as 33, 33 and 34. The item steps add up to
// exactly 100, with the remainder falling on the last item.
TEST_F(ServicesTest, ScaledProgressSpreadsOneHundredStepsOverThreeItems) {
  setProgressTotal(100);
  startScaledProgress(3, 100);
  std::vector<int> steps;
  for (int item = 0; item < 3; ++item) {
    const int before = progressCount();
    stepScaledProgress();
    steps.push_back(progressCount() - before);
  }
  EXPECT_EQ(steps, (std::vector<int>{33, 33, 34}));
}

// The first checkAbort asks the host, gets no stop, and then reports 2 done of 40. Once the host
// answers stop at its first call, checkAbort returns true without making another progress call.
TEST_F(ServicesTest, CheckAbortAsksTheHostThenReportsProgress) {
  setProgressTotal(40);
  stepProgress();
  stepProgress();
  EXPECT_FALSE(checkAbort());
  EXPECT_EQ(host.lastProgressDone, 2);
  EXPECT_EQ(host.lastProgressTotal, 40);
  const int progressBefore = host.progressCalls;
  host.abortAfterCalls = 0;
  EXPECT_TRUE(checkAbort());
  EXPECT_EQ(host.progressCalls, progressBefore);  // no progress call once stopped
}

// The answer 0x100 has a zero low byte, so checkAbort treats it as no request to stop.
TEST_F(ServicesTest, OnlyTheLowByteOfTheAbortAnswerCounts) {
  host.record.abortProc = []() -> std::int32_t { return 0x100; };
  EXPECT_FALSE(checkAbort());
}

// In a preview run checkAbort drives the globe cursor from the progress count instead of calling
// the host, even though the host is set to stop at once. After one step the cursor is GLOBE2, and
// after seven more steps it is GLOBE2 again, so the frames repeat.
TEST_F(ServicesTest, PreviewRunsTurnTheGlobeInsteadOfCallingTheHost) {
  framework.previewRun = true;
  host.abortAfterCalls = 0;
  setProgressTotal(10);
  const std::string cursorBefore = platform::test::currentCursorName();
  EXPECT_FALSE(checkAbort());  // the first call only starts the animation
  EXPECT_EQ(platform::test::currentCursorName(), cursorBefore);
  stepProgress();
  EXPECT_FALSE(checkAbort());
  EXPECT_STREQ(platform::test::currentCursorName(), "GLOBE2");
  for (int i = 0; i < 7; ++i) stepProgress();
  checkAbort();
  EXPECT_STREQ(platform::test::currentCursorName(), "GLOBE2");  // frame 8 is frame 1 again
  EXPECT_EQ(host.progressCalls, 0);
  // animateCursor(-1) ends the animation and restores the arrow. A second -1 does nothing, and a
  // positive count starts a new animation without drawing a frame yet.
  animateCursor(-1);
  EXPECT_STREQ(platform::test::currentCursorName(), "arrow");
  animateCursor(-1);  // not animating: nothing
  animateCursor(3);   // starts again, shows nothing yet
  EXPECT_STREQ(platform::test::currentCursorName(), "arrow");
  // framework is shared by every test in the process, so the preview flag is cleared before the
  // test ends.
  framework.previewRun = false;
}

TEST_F(ServicesTest, ShowErrorShowsTheTableText) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {-108, "Not enough memory to complete this operation."},
      {22, "Not enough memory to complete this operation."},
      {3, "The image or selection to be filtered is too small. Please choose a larger image or selection."},
      {9, "The 'Defaults' settings cannot be overwritten."},
      {20, "An error occurred while reading the texture file."},
      {24,
       "A pribel edge has too many points. Please specify a larger value for Edge Simplicty and/or a lower value for "
       "Edge Fidelity."},
  };
  // Each listed code posts exactly one message through the host, and showError returns 1 for it.
  // Codes -108 and 22 map to the same memory text.
  for (const auto& c : cases) {
    host.messages.clear();
    EXPECT_EQ(showError(c.code), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], c.text);
  }
}

TEST_F(ServicesTest, CodesWithoutMessageShowNothingAndComeBack) {
  // Codes with no table text post nothing, and showError returns the code itself for zero,
  // negative and positive codes alike.
  for (int code : {0, 1, 13, 14, 26, -1}) {
    EXPECT_EQ(showError(code), code);
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ServicesTest, IconsFollowTheTable) {
  std::vector<int> icons;
  // The handler takes over the message route and records only the icon index each code asks for.
  platform::setMessageHandler([](const char*, int icon, void* context) { static_cast<std::vector<int>*>(context)->push_back(icon); },
                              &icons);
  for (int code : {-108, 6, 7, 18, 19, 25}) showError(code);
  EXPECT_EQ(icons, (std::vector<int>{0, 1, 1, 0, 1, 1}));  // 0 hand, 1 exclamation
}

TEST(Random, FirstValuesOfAFreshGenerator) {
  // After resetRandom the first five values of tessary::rand are pinned, so any change to the
  // generator's seed or arithmetic shows here.
  test::resetRandom();
  std::vector<int> values;
  for (int i = 0; i < 5; ++i) values.push_back(tessary::rand());
  EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

}  // namespace
}  // namespace tessary::testkit
