/*
 * Builds a three-row averaging effect whose hooks share one State. prepare sets the row geometry
 * and a three-row window. start allocates the window and two work rows, then asks for the first
 * row. continueRows takes one input row per step, writes the mean of the window's rows whenever
 * feed returns true, and always ends the step. finish releases what start allocated, while
 * testEffectLog records hook names and lets tests fail a prepare or one of start's allocations.
 */
#include "tests/core/test_effect.h"

#include <algorithm>

#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "platform/posix/test_hooks.h"

namespace tessary::testkit {

const EffectConstants testEffectConstants{
    "tester", 2, {{0, 10, 5}, {1, 3, 2}, {0, 4, 4}}, false, 4, true, false, 99, 2, {0, 0, 0, 0, 0}};

TestEffectLog testEffectLog;

namespace {

struct State {
  RowGeometry rows;
  RowInput input;
  RowWindow window;
  std::uint8_t* work[2] = {};
} state;

void configure() {
  testEffectLog.hooks.push_back("configure");
  configureFromConstants();
}

void prepare() {
  testEffectLog.hooks.push_back("prepare");
  // The count includes the entry just pushed, so prepareFailsAt 1 fails the first prepare recorded
  // in the log, and 0 never matches.
  if (std::count(testEffectLog.hooks.begin(), testEffectLog.hooks.end(), "prepare") == testEffectLog.prepareFailsAt) {
    framework.runResult = resultOutOfMemory;
    return;
  }
  if (framework.previewRun) testEffectLog.previewRunSeen = true;
  state.rows = prepareRows();
  testEffectLog.preparedSlider1.push_back(live.sliderValue1);
  if (testEffectLog.rowsNotLocal) rowsNotLocal();
  state.window.configure(1, 0, 3, state.rows.width, state.rows.planes);
  framework.record->bufferSpace = 5 * state.rows.rowBytes;
}

void start() {
  testEffectLog.hooks.push_back("start");
  if (testEffectLog.startFailsAtAllocation > 0) platform::test::failAllocation(testEffectLog.startFailsAtAllocation);
  bool allocated = state.window.allocate() &&
                   allocateRows(state.work, 2, 0, state.rows.width, static_cast<std::int16_t>(state.rows.planes)) == 0;
  // Disarms the failure hook right after start's own allocations, so no later allocation in the
  // run is hit.
  platform::test::failAllocation(0);
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  requestFirstRow();
  state.input.start();
  state.window.start(framework.record->filterRect);
}

void continueRows() {
  const int bytes = state.rows.rowBytes;
  state.input.take(state.work[0], bytes);
  if (state.window.feed(state.input, state.work[0])) {
    std::uint8_t* const* rows = state.window.rows();
    // Integer mean, truncated: bytes 10, 11 and 13 give 34 / 3 = 11.
    for (int i = 0; i < bytes; ++i) state.work[1][i] = static_cast<std::uint8_t>((rows[0][i] + rows[1][i] + rows[2][i]) / 3);
    writeOutputRow(state.work[1], bytes);
  }
  endRowStep();
}

void finish() {
  testEffectLog.hooks.push_back("finish");
  state.window.release();
  freeRows(2, state.work);
}

}  // namespace

const Effect testEffect{testEffectConstants, configure, prepare, start, continueRows, finish};

}  // namespace tessary::testkit
