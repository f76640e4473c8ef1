// The dispatcher's state table, driven through the entry point by a host.
#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/preview.h"
#include "platform/posix/test_hooks.h"
#include "tests/core/test_effect.h"
#include "tests/harness/test_host.h"

namespace tessary::testkit {
namespace {

// A scripted Effect Settings dialog: answers with `answer` and notes what it saw.
struct ScriptedDialog {
  // What runSettings returns: 0 goes on, 1 cancels, and the other values tried below each end the
  // run with a message.
  int answer = 0;
  int shown = 0;
  int aboutShown = 0;
  int aboutAnswer = 0;
  // False when the dialog opens without gathered preview rows, as when the memory limit is too
  // small.
  bool hadPreview = false;
  // A copy of the preview rows taken while the dialog was open; the dispatcher releases the
  // originals afterwards.
  Image gathered;
};
// Global because the seam holds plain functions with no context; SetUp and the looping tests reset
// it.
ScriptedDialog dialog;

int runSettings(platform::WindowHandle) {
  ++dialog.shown;
  dialog.hadPreview = preview.source.rows != nullptr;
  if (dialog.hadPreview) {
    const Rect32& area = preview.previewArea;
    const int planes = framework.record->planes;
    // Each row copies width × planes bytes, e.g. 27 bytes for the 9×7×3 gradient.
    dialog.gathered = Image(area.width(), area.height(), planes);
    for (int y = 0; y < area.height(); ++y) {
      std::copy_n(preview.source.rows[y], area.width() * planes, dialog.gathered.row(y));
    }
  }
  return dialog.answer;
}

int runAbout(platform::WindowHandle) {
  ++dialog.aboutShown;
  return dialog.aboutAnswer;
}

// About comes first, Effect Settings second, in the seam's brace order.
const DialogSeam scriptedDialogs{runAbout, runSettings};

Image gradient(int width, int height, int planes) {
  Image image(width, height, planes);
  for (int y = 0; y < height; ++y) {
    // Bytes follow (x·37 + y·71) mod 256, so neighbouring rows differ; at x = 1, y = 1 the byte is
    // 108.
    for (int x = 0; x < width * planes; ++x) image.row(y)[x] = static_cast<std::uint8_t>((x * 37 + y * 71) % 256);
  }
  return image;
}

// The test effect's result, worked out independently: the mean of each
// pixel and its vertical neighbours, rows beyond the edges reflected.
Image verticalMean(const Image& in) {
  Image out = in;
  // Edges mirror without repeating themselves: row −1 reads row 1, and for height 7 row 7 reads
  // row 5 (14 − 2 − 7).
  auto reflect = [&](int y) { return y < 0 ? -y : y >= in.height ? 2 * in.height - 2 - y : y; };
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width * in.planes; ++x) {
      // The sum is divided as an integer and truncated, e.g. (10 + 11 + 13) / 3 = 11.
      out.row(y)[x] = static_cast<std::uint8_t>(
          (in.row(reflect(y - 1))[x] + in.row(y)[x] + in.row(reflect(y + 1))[x]) / 3);
    }
  }
  return out;
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog script and the effect log are globals and would otherwise carry one test's
    // answers into the next.
    dialog = ScriptedDialog{};
    testEffectLog = TestEffectLog{};
  }
  // Hosts reset the plug-in's state, so the dialog seam is set after.
  std::unique_ptr<TestHost> makeHost(const Image& image) {
    // The host is built first because it resets the plug-in's state, which would drop a seam set
    // before it.
    auto host = std::make_unique<TestHost>(entryOf(testEffect), image);
    setDialogSeam(scriptedDialogs);
    return host;
  }
};

TEST_F(DispatcherTest, RunWithDialogGathersShowsAppliesAndFilters) {
  const Image image = gradient(9, 7, 3);
  auto host = makeHost(image);
  // The 9×7×3 image fits the allowance, so the whole area is gathered for the preview before the
  // dialog opens.
  ASSERT_EQ(host->runWithDialog(), 0);

  EXPECT_EQ(dialog.shown, 1);
  ASSERT_TRUE(dialog.hadPreview);
  EXPECT_EQ(dialog.gathered.pixels, image.pixels);  // the whole area fits the allowance
  EXPECT_EQ(host->image.pixels, verticalMean(image).pixels);
  EXPECT_TRUE(host->messages.empty());
  // Gathering takes one call per row, the dialog one, the effect one more
  // than the rows (its window trails by one row).
  EXPECT_EQ(host->continueCalls, 7 + 1 + 8);
  // prepare at selector 2, again to size the preview, again after Apply.
  const std::vector<std::string> hooks{"configure", "prepare", "prepare", "prepare", "start", "finish"};
  EXPECT_EQ(testEffectLog.hooks, hooks);
  EXPECT_EQ(preview.source.block, nullptr);  // released after the dialog
  // 8 is the effect's row calls alone: height 7 plus the one trailing row.
  EXPECT_EQ(host->progressCalls, 8);  // only the effect's calls report progress
}

TEST_F(DispatcherTest, RepeatRunShowsNoDialogAndGathersNothing) {
  const Image image = gradient(6, 5, 1);
  auto host = makeHost(image);
  // A block already present means the repeat run neither shows the dialog nor makes a block of its
  // own.
  host->createParameters() = EffectParameters{};
  // Counted after the block exists, so the run must leave no block of its own behind.
  const int blocksBefore = platform::test::liveBlockCount();
  ASSERT_EQ(host->runRepeat(), 0);
  EXPECT_EQ(dialog.shown, 0);
  // Height 5 plus the effect's trailing call; no gathering and no dialog call.
  EXPECT_EQ(host->continueCalls, 6);
  EXPECT_EQ(host->image.pixels, verticalMean(image).pixels);
  EXPECT_EQ(platform::test::liveBlockCount(), blocksBefore);
  const std::vector<std::string> hooks{"configure", "prepare", "start", "finish"};
  EXPECT_EQ(testEffectLog.hooks, hooks);
}

TEST_F(DispatcherTest, RepeatRunCreatesMissingBlockWithDefaults) {
  auto host = makeHost(gradient(6, 5, 1));
  ASSERT_EQ(host->runRepeat(), 0);
  ASSERT_NE(host->parameters(), nullptr);
  // Without a block, the defaults 5, 2 and 4 are written into one made during the run.
  EXPECT_EQ(host->parameters()->slider1, 5);
  EXPECT_EQ(host->parameters()->slider2, 2);
  EXPECT_EQ(host->parameters()->slider3, 4);
}

TEST_F(DispatcherTest, ParametersKeepAnExistingBlock) {
  auto host = makeHost(gradient(6, 5, 1));
  EffectParameters& block = host->createParameters();
  block.slider1 = 9;
  ASSERT_EQ(host->call(selectorParameters), 0);
  // The same address shows the host's block is kept, not replaced.
  EXPECT_EQ(host->parameters(), &block);
  EXPECT_EQ(block.slider1, 9);
  // After selector 1 the dialog is still to come and no preview has been gathered.
  EXPECT_TRUE(dispatchState.dialogPending);
  EXPECT_FALSE(dispatchState.proxyGathered);
}

TEST_F(DispatcherTest, CancelStopsWithoutMessageAndResetsTheFlags) {
  auto host = makeHost(gradient(6, 5, 3));
  dialog.answer = 1;
  EXPECT_EQ(host->runWithDialog(), 1);
  EXPECT_TRUE(host->messages.empty());
  EXPECT_EQ(dialog.shown, 1);
  // Prepare runs twice and finish once, but start never does, so the image stays untouched.
  const std::vector<std::string> hooks{"configure", "prepare", "prepare", "finish"};
  EXPECT_EQ(testEffectLog.hooks, hooks);
  EXPECT_EQ(host->image.pixels, gradient(6, 5, 3).pixels);  // nothing written
  EXPECT_FALSE(dispatchState.dialogPending);
  // The gathered preview is freed on cancel; only the parameter block remains.
  EXPECT_EQ(platform::test::liveBlockCount(), 1);  // only the parameter block
}

TEST_F(DispatcherTest, DialogFailuresShowTheirMessage) {
  const struct {
    int answer;
    const char* message;
  } cases[] = {
      {-1, "An error occurred while trying to display the Parameters dialog."},
      {8, "An error occurred while trying to display the Parameters dialog."},
      {4, "An error (resource not found) prevented the completion of this operation."},
      {5, "An error occurred while trying to access and initialize the Stored Settings file."},
      {-108, "Not enough memory to complete this operation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto host = makeHost(gradient(6, 5, 1));
    dialog.answer = c.answer;
    // Each case gets a fresh host so only one message is seen per answer.
    EXPECT_EQ(host->runWithDialog(), 1);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], c.message);
    // Both rectangles are emptied so the host supplies and takes back no pixels after the failure.
    EXPECT_TRUE(isEmpty(host->record.inRect) && isEmpty(host->record.outRect));
  }
}

TEST_F(DispatcherTest, UnknownSelectorChangesNothing) {
  auto host = makeHost(gradient(6, 5, 1));
  ASSERT_EQ(host->call(selectorParameters), 0);
  const DispatchState before = dispatchState;
  const FilterRecord* recordBefore = framework.record;
  // 6, −1 and 200 all lie outside the known selectors; each must leave the state compared below as
  // it was.
  for (std::int16_t selector : {std::int16_t{6}, std::int16_t{-1}, std::int16_t{200}}) {
    EXPECT_EQ(host->call(selector), resultBadSelector);
  }
  EXPECT_EQ(dispatchState.dialogPending, before.dialogPending);
  EXPECT_EQ(dispatchState.proxyGathered, before.proxyGathered);
  EXPECT_EQ(dispatchState.firstCall, before.firstCall);
  EXPECT_EQ(framework.record, recordBefore);
}

TEST_F(DispatcherTest, OtherImageModesAreRefusedAtPrepare) {
  for (std::int16_t mode : {std::int16_t{0}, std::int16_t{2}, std::int16_t{4}, std::int16_t{9}}) {
    auto host = makeHost(gradient(6, 5, 1));
    host->record.imageMode = mode;
    // Selector 1 still succeeds; the mode is only checked at prepare.
    EXPECT_EQ(host->call(selectorParameters), 0);
    EXPECT_EQ(host->call(selectorPrepare), resultBadMode);
    EXPECT_TRUE(host->messages.empty());
    // After the failing prepare the dialog is no longer pending and proxyGathered reads true.
    EXPECT_FALSE(dispatchState.dialogPending);  // flags reset after a failing prepare
    EXPECT_TRUE(dispatchState.proxyGathered);
  }
}

TEST_F(DispatcherTest, MinimumSizeIsAcceptedAndOneLessIsRefused) {
  const struct {
    int width, height;
    std::int16_t result;
  } cases[] = {{4, 4, 0}, {3, 4, 1}, {4, 3, 1}, {40, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    auto host = makeHost(gradient(40, 40, 1));
    // The rectangle starts at (10, 10); 4×4 is the smallest accepted, and 40×3 shows extra width
    // does not make up for too few rows.
    host->setRect(10, 10, 10 + c.width, 10 + c.height);
    EXPECT_EQ(host->runRepeat(), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(host->messages.empty());
    } else {
      ASSERT_EQ(host->messages.size(), 1u);
      EXPECT_EQ(host->messages[0],
                "The image or selection to be filtered is too small. Please choose a larger image or selection.");
    }
  }
}

// The test effect with the colour check switched off.
const EffectConstants colourBlindConstants = [] {
  // A copy of the test effect's constants; only the colour check differs.
  EffectConstants constants = testEffectConstants;
  constants.needsDistinctColours = false;
  return constants;
}();
// Same hooks as the test effect, so any difference in outcome comes from needsDistinctColours
// alone.
const Effect colourBlindEffect{colourBlindConstants, testEffect.configureEffect, testEffect.prepareEffect,
                               testEffect.startEffect, testEffect.continueEffect, testEffect.finishEffect};

TEST_F(DispatcherTest, EqualColoursAreRefusedOnlyByEffectsThatNeedTwo) {
  const Image image = gradient(6, 5, 3);
  for (const Effect* effect : {&testEffect, &colourBlindEffect}) {
    const bool refused = effect->constants.needsDistinctColours;
    SCOPED_TRACE(refused ? "needs two colours" : "allows equal colours");
    dialog = ScriptedDialog{};
    // Built by hand, not through makeHost, because the effect changes per case; the seam is still
    // set after the host.
    auto host = std::make_unique<TestHost>(entryOf(*effect), image);
    setDialogSeam(scriptedDialogs);
    host->setColours(0x336699, 0x336699);
    EXPECT_EQ(host->runWithDialog(), refused ? 1 : 0);
    EXPECT_FALSE(dispatchState.dialogPending);
    if (refused) {
      ASSERT_EQ(host->messages.size(), 1u);
      // rfind from position 0 returning 0 tests that the message starts with this text.
      EXPECT_EQ(host->messages[0].rfind("This effect uses the foreground and background colors.", 0), 0u);
      EXPECT_EQ(dialog.shown, 0);
      EXPECT_EQ(host->image.pixels, image.pixels);
    } else {
      EXPECT_TRUE(host->messages.empty());
      EXPECT_EQ(dialog.shown, 1);
      EXPECT_EQ(host->image.pixels, verticalMean(image).pixels);
    }
  }
}

TEST_F(DispatcherTest, ColoursAreFilledAtPrepare) {
  auto host = makeHost(gradient(6, 5, 3));
  host->setColours(0x336699, 0x010203);
  ASSERT_EQ(host->call(selectorPrepare), 0);
  // Each 8-bit component lands in the high byte of a 16-bit value: 0x33 becomes 0x3300.
  EXPECT_EQ(host->record.foreColour[0], 0x3300);
  EXPECT_EQ(host->record.foreColour[2], 0x9900);
  EXPECT_EQ(host->record.backColour[1], 0x0200);
  // A single differing component is enough to pass the check.
  host->setColours(0x336699, 0x336698);  // one component differs: accepted
  EXPECT_EQ(host->call(selectorPrepare), 0);
}

TEST_F(DispatcherTest, SmallBudgetShowsTheDialogWithoutPreview) {
  const Image image = gradient(8, 6, 1);
  auto host = makeHost(image);
  // 133333 × 3 / 4 in integers gives 99999, too little for the 8×6 preview, so none is gathered.
  host->record.memoryLimit = 133333;  // x 3 / 4 = 99999
  ASSERT_EQ(host->runWithDialog(), 0);
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_FALSE(dialog.hadPreview);
  // The dialog comes in the first continue call, then the effect runs.
  EXPECT_EQ(host->continueCalls, 1 + 7);
  EXPECT_EQ(host->image.pixels, verticalMean(image).pixels);
}

TEST_F(DispatcherTest, AllocationFailureInStartReturnsOutOfMemoryAndFreesAll) {
  // The first four allocations of start fail one after another; each must end the run with nothing
  // left allocated and no row call made.
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(failing);
    auto host = makeHost(gradient(6, 5, 1));
    host->createParameters() = EffectParameters{};
    testEffectLog = TestEffectLog{};
    testEffectLog.startFailsAtAllocation = failing;
    EXPECT_EQ(host->runRepeat(), resultOutOfMemory);
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(platform::test::liveBlockCount(), 0);
    EXPECT_EQ(host->continueCalls, 0);
  }
}

// Without a block from the host one is made at selector 1, or at selector 2
// for a repeat run; when that fails nothing of the effect runs.
TEST_F(DispatcherTest, ParameterBlockFailureShowsMessage300) {
  for (std::int16_t selector : {selectorParameters, selectorPrepare}) {
    SCOPED_TRACE(selector);
    testEffectLog = TestEffectLog{};
    auto host = makeHost(gradient(6, 5, 1));
    // The next allocation is the parameter block itself.
    platform::test::failAllocation(1);
    EXPECT_EQ(host->call(selector), 1);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "Not enough memory to complete this operation.");
    EXPECT_FALSE(dispatchState.dialogPending);
    EXPECT_EQ(host->parameters(), nullptr);
    // Configure still runs; everything after the failed block is skipped.
    EXPECT_EQ(testEffectLog.hooks, std::vector<std::string>{"configure"});
    EXPECT_EQ(platform::test::liveBlockCount(), 0);
  }
}

// A prepare that fails ends the run where it stands: at selector 2, while
// sizing the preview, or after Apply; the effect never starts.
TEST_F(DispatcherTest, AFailingPrepareEndsTheRunBeforeStart) {
  using Hooks = std::vector<std::string>;
  const struct {
    int failingPrepare;
    Hooks hooks;
    int dialogsShown;
  } cases[] = {
      {1, Hooks{"configure", "prepare"}, 0},
      {2, Hooks{"configure", "prepare", "prepare"}, 0},
      {3, Hooks{"configure", "prepare", "prepare", "prepare", "finish"}, 1},
  };
  const Image image = gradient(6, 5, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingPrepare);
    dialog = ScriptedDialog{};
    auto host = makeHost(image);
    testEffectLog = TestEffectLog{};
    testEffectLog.prepareFailsAt = c.failingPrepare;
    // The failure is reported through the result alone; the host gets no message box.
    EXPECT_EQ(host->runWithDialog(), resultOutOfMemory);
    EXPECT_EQ(testEffectLog.hooks, c.hooks);
    EXPECT_EQ(dialog.shown, c.dialogsShown);
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(host->image.pixels, image.pixels);
    EXPECT_FALSE(dispatchState.dialogPending);
    EXPECT_EQ(preview.source.block, nullptr);
    EXPECT_EQ(platform::test::liveBlockCount(), 1);  // the parameter block
  }
}

// A host that passes no record gets the bad-selector result, even on the
// first call, and nothing of the plug-in runs.
TEST_F(DispatcherTest, NullRecordIsRefused) {
  auto host = makeHost(gradient(6, 5, 1));
  for (std::int16_t selector = selectorParameters; selector <= selectorFinish; ++selector) {
    // A sentinel that shows whether the result was written.
    std::int16_t result = 0x7777;
    dispatch(testEffect, selector, nullptr, &result);
    EXPECT_EQ(result, resultBadSelector) << selector;
    // A null result pointer as well; the call only has to return.
    dispatch(testEffect, selector, nullptr, nullptr);
  }
  EXPECT_TRUE(testEffectLog.hooks.empty());
  EXPECT_TRUE(dispatchState.firstCall);
  EXPECT_FALSE(dispatchState.dialogPending);
  EXPECT_EQ(host->record.paramHandle, nullptr);
  // The refused calls leave nothing behind that would stop a normal run.
  EXPECT_EQ(host->runWithDialog(), 0);  // a proper run still follows
}

TEST_F(DispatcherTest, PreviewImageFailureEndsTheRunWithOutOfMemory) {
  auto host = makeHost(gradient(6, 5, 1));
  ASSERT_EQ(host->call(selectorParameters), 0);
  ASSERT_EQ(host->call(selectorPrepare), 0);
  platform::test::failAllocation(1);
  // The next allocation, made during start, fails; the run ends with the rectangles emptied.
  EXPECT_EQ(host->call(selectorStart), resultOutOfMemory);
  EXPECT_TRUE(isEmpty(host->record.inRect) && isEmpty(host->record.outRect));
  // Finish still answers 0 and frees what the run made, leaving the parameter block.
  EXPECT_EQ(host->call(selectorFinish), 0);
  EXPECT_EQ(platform::test::liveBlockCount(), 1);  // the parameter block
}

TEST_F(DispatcherTest, AbortStopsTheRun) {
  auto host = makeHost(gradient(6, 30, 1));
  // After 10 row calls the host reports abort; the 30 rows would need 31.
  host->abortAfterCalls = 10;
  EXPECT_EQ(host->runRepeat(), 1);
  EXPECT_EQ(host->continueCalls, 10);
  EXPECT_TRUE(host->messages.empty());
  // Finish runs even on abort, so the run's memory is released.
  EXPECT_EQ(testEffectLog.hooks.back(), "finish");
  EXPECT_EQ(platform::test::liveBlockCount(), 1);
}

TEST_F(DispatcherTest, ProgressReportsRowsAgainstTheTotal) {
  auto host = makeHost(gradient(6, 5, 1));
  ASSERT_EQ(host->runRepeat(), 0);
  // Progress is reported against the image height: 5 of 5 at the end.
  EXPECT_EQ(host->lastProgressDone, 5);
  EXPECT_EQ(host->lastProgressTotal, 5);
}

TEST_F(DispatcherTest, ConfigureRunsOnceAcrossRuns) {
  auto host = makeHost(gradient(6, 5, 1));
  ASSERT_EQ(host->runRepeat(), 0);
  ASSERT_EQ(host->runRepeat(), 0);
  // Configure belongs to the first call only; the second run does not repeat it.
  EXPECT_EQ(std::count(testEffectLog.hooks.begin(), testEffectLog.hooks.end(), "configure"), 1);
}

TEST_F(DispatcherTest, AboutAnswersZeroOrOne) {
  auto host = makeHost(gradient(6, 5, 1));
  EXPECT_EQ(host->call(selectorAbout), 0);
  dialog.aboutAnswer = 1;
  EXPECT_EQ(host->call(selectorAbout), 1);
  EXPECT_EQ(dialog.aboutShown, 2);
  // The about box does not start a run, so the next selector is still a first call.
  EXPECT_TRUE(dispatchState.firstCall);  // the about box is not a run
}

TEST_F(DispatcherTest, BuildWithoutDialogsReportsTheDialogCannotBeShown) {
  // makeHost is bypassed, so no dialog seam is set: both the settings and the about dialog report
  // failure.
  auto host = std::make_unique<TestHost>(entryOf(testEffect), gradient(6, 5, 1));
  EXPECT_EQ(host->runWithDialog(), 1);
  ASSERT_EQ(host->messages.size(), 1u);
  EXPECT_EQ(host->messages[0], "An error occurred while trying to display the Parameters dialog.");
  EXPECT_EQ(host->call(selectorAbout), 1);
}

}  // namespace
}  // namespace tessary::testkit
