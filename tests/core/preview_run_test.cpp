// The preview run: the effect's hooks over a region of the gathered source,
// into the preview result image, with the live values and without the host.
#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/parameters.h"
#include "core/preview.h"
#include "core/preview_run.h"
#include "platform/posix/test_hooks.h"
#include "tests/core/test_effect.h"
#include "tests/harness/test_host.h"

namespace tessary::testkit {
namespace {

// What the scripted dialog does: previews a region, records the outcome.
struct PreviewScript {
  // The region is in the same field order as Rect16{4, 5, 10, 12}, which the first test reads as
  // rows 4 to 9 and columns 5 to 11.
  Rect16 region{};
  // Selects which allocation fails: 1 is the input row, 2 the output area and 3 the effect's own;
  // 0 fails none.
  int failAllocation = 0;
  // A value runPreview does not return here, so a run that never happened can be spotted.
  std::int16_t previewResult = 0x7777;
  Image result;
  // Copies of the record taken just before and just after runPreview.
  FilterRecord recordBefore{}, recordAfter{};
  int answer = 0;
};
PreviewScript script;

// Makes the preview result image the region's size (7 x 6 for {4, 5, 10, 12}), or returns -108 if
// that fails. It then moves slider 1 to 8 and fails allocations only around runPreview.
int previewThenAnswer(platform::WindowHandle) {
  const int width = script.region.right - script.region.left, height = script.region.bottom - script.region.top;
  const int planes = framework.record->planes;
  if (!createPreviewImage(preview.result, width, height, planes)) return -108;
  live.sliderValue1 = 8;  // the user moved the slider
  script.recordBefore = *framework.record;
  platform::test::failAllocation(script.failAllocation);
  script.previewResult = runPreview(script.region);
  platform::test::failAllocation(0);
  script.recordAfter = *framework.record;
  script.result = Image(width, height, planes);
  // Each result row is width * planes bytes, copied so the script keeps the result after the
  // dialog returns.
  for (int y = 0; y < height; ++y) std::copy_n(preview.result.rows[y], width * planes, script.result.row(y));
  return script.answer;
}

// The first dialog callback always answers 0, and the second runs the preview.
const DialogSeam previewDialogs{[](platform::WindowHandle) { return 0; }, previewThenAnswer};

Image pattern(int width, int height, int planes) {
  Image image(width, height, planes);
  for (int y = 0; y < height; ++y) {
    // Taken mod 251, the byte varies along each row and from row to row, so a byte read from the
    // wrong row or column shows up.
    for (int x = 0; x < width * planes; ++x) image.row(y)[x] = static_cast<std::uint8_t>((x * 29 + y * y * 5) % 251);
  }
  return image;
}

class PreviewRunTest : public ::testing::Test {
 protected:
  // script and testEffectLog are globals, so each test resets both before it starts.
  void SetUp() override {
    script = PreviewScript{};
    testEffectLog = TestEffectLog{};
  }
  std::unique_ptr<TestHost> host(const Image& image) {
    auto h = std::make_unique<TestHost>(entryOf(testEffect), image);
    setDialogSeam(previewDialogs);
    return h;
  }
};

TEST_F(PreviewRunTest, FiltersTheRegionAsIfItWereTheWholeImage) {
  const Image image = pattern(20, 16, 3);
  script.region = Rect16{4, 5, 10, 12};  // rows 4 ... 9, columns 5 ... 11
  script.answer = 1;
  auto h = host(image);
  EXPECT_EQ(h->runWithDialog(), 1);
  ASSERT_EQ(script.previewResult, 0);
  // The region is filtered on its own: its border rows are mirrored inside it.
  auto reflect = [](int y) { return y < 4 ? 8 - y : y > 9 ? 18 - y : y; };
  for (int y = 4; y < 10; ++y) {
    for (int x = 5 * 3; x < 12 * 3; ++x) {
      // Each expected byte is the integer mean of the rows above and below and the row itself,
      // over bytes 15 to 35, which are columns 5 to 11 times three planes.
      const int expected = (image.row(reflect(y - 1))[x] + image.row(y)[x] + image.row(reflect(y + 1))[x]) / 3;
      ASSERT_EQ(script.result.row(y - 4)[x - 15], expected) << "row " << y << " byte " << x;
    }
  }
  EXPECT_TRUE(testEffectLog.previewRunSeen);
  EXPECT_FALSE(framework.previewRun);
}

TEST_F(PreviewRunTest, UsesTheMovedSliderAndCancelLeavesTheBlock) {
  script.region = Rect16{0, 0, 8, 8};
  script.answer = 1;
  auto h = host(pattern(10, 10, 1));
  EXPECT_EQ(h->runWithDialog(), 1);
  // The last prepare saw the value 8 set in the dialog, yet slider 1 in the block stays at 5.
  EXPECT_EQ(testEffectLog.preparedSlider1.back(), 8);
  EXPECT_EQ(h->parameters()->slider1, 5);
}

TEST_F(PreviewRunTest, RestoresTheRecordAndCallsNoHostFunction) {
  script.region = Rect16{2, 2, 9, 9};
  script.answer = 1;
  auto h = host(pattern(12, 12, 1));
  EXPECT_EQ(h->runWithDialog(), 1);
  EXPECT_EQ(script.recordAfter.inData, script.recordBefore.inData);
  EXPECT_EQ(script.recordAfter.outData, script.recordBefore.outData);
  EXPECT_EQ(script.recordAfter.inRowBytes, script.recordBefore.inRowBytes);
  // filterRect.bottom is back at the image's 12 rows after the 2 to 9 region ran.
  EXPECT_EQ(script.recordAfter.filterRect.bottom, 12);
  EXPECT_EQ(h->progressCalls, 0);
}

TEST_F(PreviewRunTest, ARegionBelowTheMinimumSizeIsNotRun) {
  // The test effect accepts 4 x 4; a 3-row region would put its window
  // outside the rows.
  script.region = Rect16{0, 0, 3, 8};
  script.answer = 1;
  auto h = host(pattern(10, 10, 1));
  EXPECT_EQ(h->runWithDialog(), 1);
  EXPECT_EQ(script.previewResult, resultStop);
  EXPECT_FALSE(testEffectLog.previewRunSeen);
  EXPECT_TRUE(h->messages.empty());
}

// Whichever of the three allocations fails, runPreview returns resultOutOfMemory and shows one
// message. The record comes back as it was, and only the parameter block remains allocated.
TEST_F(PreviewRunTest, OutOfMemoryShowsMessage300AndKeepsTheDialogOpen) {
  for (int failing : {1, 2, 3}) {
    SCOPED_TRACE(failing);
    script = PreviewScript{};
    script.region = Rect16{0, 0, 8, 8};
    script.answer = 1;
    script.failAllocation = failing;  // input row, output area, then the effect's own
    auto h = host(pattern(10, 10, 1));
    EXPECT_EQ(h->runWithDialog(), 1);
    EXPECT_EQ(script.previewResult, resultOutOfMemory);
    ASSERT_EQ(h->messages.size(), 1u);
    EXPECT_EQ(h->messages[0], "Not enough memory to complete this operation.");
    EXPECT_EQ(script.recordAfter.inData, script.recordBefore.inData);
    EXPECT_EQ(platform::test::liveBlockCount(), 1);
  }
}

}  // namespace
}  // namespace tessary::testkit
