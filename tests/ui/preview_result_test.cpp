// The Preview button's run: a new result replaces the shown one only when the
// run succeeds; a failed run shows message 300 and leaves the old picture.
#include <gtest/gtest.h>

#include <cstring>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/preview.h"
#include "platform/posix/test_hooks.h"
#include "tests/core/test_effect.h"
#include "tests/harness/test_host.h"
#include "ui/preview_result.h"

namespace tessary::testkit {
namespace {

constexpr std::uint8_t kOldResult = 77;

struct Press {
  int failAllocation = 0;  // the n-th allocation from the press on fails
  int presses = 1;
  std::vector<std::int16_t> results;
  std::vector<std::vector<std::uint8_t>> shown;  // preview.result's rows after each press
  std::vector<std::string> cursors;              // the cursors each press set
  bool spareKept = false;
} press;

std::vector<std::uint8_t> shownPixels() {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < preview.result.height; ++y) {
    pixels.insert(pixels.end(), preview.result.rows[y], preview.result.rows[y] + preview.result.width);
  }
  return pixels;
}

// The dialog: a result view of 6 x 6 grey pixels showing an old result, and
// Preview pressed on the region at the area's top-left; then Cancel.
int pressPreview(platform::WindowHandle) {
  if (!createPreviewImage(preview.result, 6, 6, framework.record->planes)) return -108;
  for (int y = 0; y < 6; ++y) std::memset(preview.result.rows[y], kOldResult, 6);
  PreviewImage spare;
  platform::test::takeCursorsShown();
  for (int i = 0; i < press.presses; ++i) {
    platform::test::failAllocation(press.failAllocation);
    press.results.push_back(ui::runPreviewKeepingResult(Rect16{0, 0, 6, 6}, spare));
    platform::test::failAllocation(0);
    press.shown.push_back(shownPixels());
    press.cursors.push_back(platform::test::takeCursorsShown());
  }
  press.spareKept = spare.rows != nullptr;
  freePreviewImage(spare);
  return 1;
}

const DialogSeam previewDialog{[](platform::WindowHandle) { return 0; }, pressPreview};

// A vertical ramp: the test effect's 3-row mean keeps it, mirrored rows aside.
Image ramp() {
  Image image(10, 10, 1);
  for (int y = 0; y < 10; ++y) std::memset(image.row(y), 10 * y, 10);
  return image;
}

class PreviewResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    press = Press{};
    testEffectLog = TestEffectLog{};
  }
  std::vector<std::string> run() {
    TestHost host(entryOf(testEffect), ramp());
    setDialogSeam(previewDialog);
    EXPECT_EQ(host.runWithDialog(), 1);
    return host.messages;
  }
};

TEST_F(PreviewResultTest, ASuccessfulRunReplacesTheShownResult) {
  press.presses = 2;  // the second press reuses the spare image
  EXPECT_TRUE(run().empty());
  ASSERT_EQ(press.results, (std::vector<std::int16_t>{0, 0}));
  // Rows 1 to 4 are the means of 0, 10, 20 ... ; row 0 mirrors row 1, row 5 row 4.
  const std::uint8_t rows[6] = {(10 + 0 + 10) / 3, 10, 20, 30, 40, (40 + 50 + 40) / 3};
  for (const auto& shown : press.shown) {
    ASSERT_EQ(shown.size(), 36u);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(shown[y * 6], rows[y]) << y;
  }
  EXPECT_TRUE(press.spareKept);
}

TEST_F(PreviewResultTest, TheGlobeTurnsOneFrameARowBetweenTheWaitCursorAndTheArrow) {
  EXPECT_TRUE(run().empty());
  // Six rows, one row behind the input: the first poll (no row yet) starts
  // the globe without a frame; rows 1 to 6 show frames 1 to 6 of 0 ... 6.
  EXPECT_EQ(press.cursors, std::vector<std::string>{"wait GLOBE2 GLOBE3 GLOBE4 GLOBE5 GLOBE6 GLOBE7 arrow"});
}

TEST_F(PreviewResultTest, AFailedRunKeepsTheOldResultAndShowsMessage300) {
  // Each allocation of the press in turn: the spare image and its row table,
  // the run's input row and output rows, the effect's first row buffer.
  for (int failing : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(failing);
    SetUp();
    press.failAllocation = failing;
    const std::vector<std::string> messages = run();
    ASSERT_EQ(press.results, std::vector<std::int16_t>{resultOutOfMemory});
    EXPECT_EQ(press.shown[0], std::vector<std::uint8_t>(36, kOldResult));
    EXPECT_EQ(messages, std::vector<std::string>{"Not enough memory to complete this operation."});
  }
}

}  // namespace
}  // namespace tessary::testkit
