// The row reach an effect works out at prepare: the rows above or below an
// output row that its windows read, summed over the chain, or -1 when the
// effect says its rows are not local.
#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/row_window.h"
#include "tests/core/test_effect.h"
#include "tests/harness/test_host.h"

namespace tessary::testkit {
namespace {

Image flatImage() { return Image(8, 6, 1, 100); }

int pressOk(platform::WindowHandle) { return 0; }
const DialogSeam okDialogs{pressOk, pressOk};

TEST(RowReachTest, ConfiguredWindowsAddTheirFurtherSide) {
  const struct {
    const char* what;
    int halfRows, ringRows;
    int reach;  // rows above: ringRows - 1 - halfRows; rows below: halfRows
  } windows[] = {
      {"5 rows about the centre", 2, 5, 2},
      {"2 rows: the output row and the one below", 1, 2, 1},
      {"6 rows, 3 below and 2 above", 3, 6, 3},
      {"6 rows, 2 below and 3 above", 2, 6, 3},
      {"one row", 0, 1, 0},
      {"no ring: the window is not used", 4, 0, 0},
  };
  framework.rowReach = 0;
  int sum = 0;
  for (const auto& w : windows) {
    SCOPED_TRACE(w.what);
    RowWindow window;
    window.configure(w.halfRows, 1, w.ringRows, 10, 1);
    sum += w.reach;
    EXPECT_EQ(framework.rowReach, sum);
  }
  EXPECT_EQ(sum, 9);
}

TEST(RowReachTest, NotLocalStaysWhateverIsCountedAfter) {
  framework.rowReach = 4;
  rowsNotLocal();
  RowWindow window;
  window.configure(3, 3, 7, 10, 1);
  countRowReach(2);
  EXPECT_EQ(framework.rowReach, -1);
}

class RowReachRunTest : public ::testing::Test {
 protected:
  void SetUp() override { testEffectLog = TestEffectLog{}; }
};

// The test effect reads one row either side of each output row.
TEST_F(RowReachRunTest, EachPrepareCountsAfresh) {
  TestHost host(entryOf(testEffect), flatImage());
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(host.runRepeat(), 0);
    EXPECT_EQ(framework.rowReach, 1);
  }
}

TEST_F(RowReachRunTest, TheDialogsPreparesDoNotAddUp) {
  TestHost host(entryOf(testEffect), flatImage());
  setDialogSeam(okDialogs);
  ASSERT_EQ(host.runWithDialog(), 0);
  EXPECT_EQ(testEffectLog.hooks.size(), 6u);  // configure, three prepares, start, finish
  EXPECT_EQ(framework.rowReach, 1);
}

TEST_F(RowReachRunTest, NotLocalWinsOverTheWindowAndEndsWithItsRun) {
  TestHost host(entryOf(testEffect), flatImage());
  testEffectLog.rowsNotLocal = true;
  ASSERT_EQ(host.runRepeat(), 0);
  EXPECT_EQ(framework.rowReach, -1);
  testEffectLog.rowsNotLocal = false;
  ASSERT_EQ(host.runRepeat(), 0);
  EXPECT_EQ(framework.rowReach, 1);
}

}  // namespace
}  // namespace tessary::testkit
