/*
 * Routes each host call to its phase and keeps, between calls, whether the settings dialog is
 * still owed and whether a preview is being gathered. A parameters call marks the dialog pending.
 * Prepare checks the mode, the size and the colours. Start either runs the effect or begins
 * gathering preview rows. Continue gathers until the preview is complete, then shows the dialog,
 * which prepares and starts the effect itself. Dialogs go through a replaceable seam, and the
 * flags return to rest after finish or after any failure up to start.
 */
#include "core/dispatcher.h"

#include "core/cursor.h"
#include "core/errors.h"
#include "core/framework.h"
#include "core/parameters.h"
#include "core/preview.h"
#include "core/row_protocol.h"

namespace tessary {

DispatchState dispatchState;

namespace {

int aboutUnavailable(platform::WindowHandle) { return 1; }
int settingsUnavailable(platform::WindowHandle) { return -1; }

const DialogSeam* dialogs = &noDialogs;

platform::WindowHandle parentWindowOf(void* platformData) {
  // The window handle is the first field of platformData; with no platform data there is no
  // parent.
  return platformData != nullptr ? *static_cast<platform::WindowHandle*>(platformData) : nullptr;
}

// Runs once per process; dispatch has already stored the record, whose platformData it reads.
void configureOnFirstCall() {
  if (!dispatchState.firstCall) return;
  dispatchState.firstCall = false;
  dispatchState.parentWindow = parentWindowOf(framework.record->platformData);
  framework.effect->configureEffect();
  dispatchState.dialogPending = false;
  dispatchState.proxyGathered = true;
  dispatchState.proxyAvailable = true;
  loadCursors();
}

// Creates the parameter block when the host has none; false (message shown,
// result 1) when memory runs out.
bool ensureParameterBlock() {
  // An existing host block is kept; a new one is created only when the handle is null.
  if (framework.record->paramHandle != nullptr || createParameterBlock()) return true;
  showError(resultOutOfMemory);
  framework.runResult = resultStop;
  return false;
}

void parameters() {
  if (!ensureParameterBlock()) return;
  dispatchState.dialogPending = true;
  dispatchState.proxyGathered = false;
}

bool sameColours(const FilterRecord& record) {
  for (int i = 0; i < 3; ++i) {
    if (record.foreColour[i] != record.backColour[i]) return false;
  }
  return true;
}

void prepare() {
  framework.rowReach = 0;  // the effect's prepare counts its stages afresh
  if (!ensureParameterBlock()) return;
  FilterRecord& record = *framework.record;
  if (record.imageMode != imageModeGrey && record.imageMode != imageModeRgb) {
    framework.runResult = resultBadMode;
    return;
  }
  // filterRect's right and bottom are exclusive, so left 10 and right 110 give width 100.
  framework.filterWidth = record.filterRect.right - record.filterRect.left;
  framework.filterHeight = record.filterRect.bottom - record.filterRect.top;
  if (framework.filterWidth < framework.minimumSize || framework.filterHeight < framework.minimumSize) {
    showError(errorTooSmall);
    framework.runResult = resultStop;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // Widens the host's 8-bit colours to 16 bits: 0xFF becomes 0xFF00.
    record.foreColour[i] = static_cast<std::uint16_t>(record.hostForeColour[i] << 8);
    record.backColour[i] = static_cast<std::uint16_t>(record.hostBackColour[i] << 8);
  }
  if (framework.needsDistinctColours && sameColours(record)) {
    showError(errorEqualColours);
    framework.runResult = resultStop;
    return;
  }
  framework.effect->prepareEffect();
  // Computed only when a dialog is coming and the effect's prepare succeeded; false makes start
  // request a single row instead of gathering.
  if (dispatchState.dialogPending && framework.runResult == 0) dispatchState.proxyAvailable = computePreviewArea();
}

void start() {
  FilterRecord& record = *framework.record;
  record.inLoPlane = record.outLoPlane = 0;
  // Planes run from 0 to planes - 1, so RGB with 3 planes gives 0...2.
  record.inHiPlane = record.outHiPlane = static_cast<std::int16_t>(record.planes - 1);
  record.inRect = record.filterRect;
  // The input starts as an empty band at the top; rows are requested later.
  record.inRect.bottom = record.inRect.top;
  record.outRect = record.inRect;
  if (!dispatchState.dialogPending) {
    showWaitCursor();
    framework.effect->startEffect();
  } else if (dispatchState.proxyAvailable) {
    beginGathering();
    if (framework.runResult != 0) releasePreviewImages();
  } else {
    // No preview: one row is requested only to obtain the call that shows the dialog.
    requestFirstRow();
  }
}

void showSettingsDialog() {
  dispatchState.dialogPending = false;
  int dialogResult = dialogs->runSettings(dispatchState.parentWindow);
  // A cancel (1) stops the run, but showError(1) finds no message and shows no box.
  if (dialogResult == -1) dialogResult = errorDialog;
  if (dialogResult != 0) framework.runResult = resultStop;
  // The preview images are freed before the effect prepares the full run, whether the dialog was
  // applied or not.
  if (dispatchState.proxyAvailable) releasePreviewImages();
  if (dialogResult != 0) {
    showError(dialogResult);
    return;
  }
  showWaitCursor();
  framework.rowReach = 0;  // the dialog's values are prepared afresh
  framework.effect->prepareEffect();
  if (framework.runResult == 0) framework.effect->startEffect();
}

void continueRun() {
  // While the dialog is owed, each continue gathers one preview row until gathering is done or
  // there is no preview, and then shows the dialog.
  if (!dispatchState.dialogPending) {
    framework.effect->continueEffect();
  } else if (dispatchState.proxyGathered || !dispatchState.proxyAvailable) {
    showSettingsDialog();
  } else if (gatherRow()) {
    dispatchState.proxyGathered = true;
  }
}

void finish() {
  // The run ended before the dialog: while gathering, or just after it.
  if (dispatchState.dialogPending && dispatchState.proxyAvailable) releasePreviewImages();
  framework.effect->finishEffect();
  dispatchState.dialogPending = false;
  dispatchState.proxyGathered = true;
  dispatchState.proxyAvailable = true;
}

void about(void* aboutRecord, std::int16_t* result) {
  void* platformData = aboutRecord != nullptr ? *static_cast<void**>(aboutRecord) : nullptr;
  const int answer = dialogs->runAbout(parentWindowOf(platformData));
  // Any answer other than 0 is reported as 1.
  if (result != nullptr) *result = static_cast<std::int16_t>(answer == 0 ? 0 : 1);
}

}  // namespace

const DialogSeam noDialogs{aboutUnavailable, settingsUnavailable};

void setDialogSeam(const DialogSeam& seam) { dialogs = &seam; }

void dispatch(const Effect& effect, std::int16_t selector, void* record, std::int16_t* result) {
  framework.effect = &effect;
  if (selector == selectorAbout) {
    about(record, result);
    return;
  }
  // Selectors outside 1...5 and a null record give resultBadSelector; about is handled before this
  // check, so it accepts a null record.
  if (selector < selectorParameters || selector > selectorFinish || record == nullptr) {
    if (result != nullptr) *result = resultBadSelector;
    return;
  }
  // Cleared on every call, so a failure in an earlier call is not reported again.
  framework.runResult = 0;
  framework.record = static_cast<FilterRecord*>(record);
  configureOnFirstCall();
  switch (selector) {
    case selectorParameters: parameters(); break;
    case selectorPrepare: prepare(); break;
    case selectorStart: start(); break;
    case selectorContinue: continueRun(); break;
    case selectorFinish: finish(); break;
    default: break;
  }
  // A failed parameters, prepare or start call resets the flags so the next run starts without a
  // pending dialog.
  if (selector <= selectorStart && framework.runResult != 0) {
    dispatchState.dialogPending = false;
    dispatchState.proxyGathered = true;
    dispatchState.proxyAvailable = true;
  }
  if (result != nullptr) *result = framework.runResult;
}

}  // namespace tessary
