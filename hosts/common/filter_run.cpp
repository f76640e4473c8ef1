/*
 * Drives one filter run through a plug-in entry point. A Run fills the record from the settings,
 * calls the selectors and keeps the first non-zero result with its selector. Between continue
 * calls it points the record's input and output at rows the RowServer hands out, and it keeps the
 * written destination rows after each call. The plug-in's abort and progress callbacks reach the
 * host through a thread-local pointer, which runFilter and prepareOnly set and then restore around
 * each run.
 */
#include "hosts/common/filter_run.h"

namespace tessary::host {
namespace {

// The callbacks of the run in progress on this thread; the plug-in's
// abortProc and progressProc take no context, and a host may run several
// effects at once on threads of its own.
thread_local const RunCallbacks* currentCallbacks = nullptr;

// Returns 1 to ask the plug-in to stop. It reads currentCallbacks, which each run sets before its
// first selector call.
std::int32_t TESSARY_CDECL abortProc() {
  return currentCallbacks->aborted != nullptr && currentCallbacks->aborted(currentCallbacks->context) ? 1 : 0;
}

void TESSARY_CDECL progressProc(std::int32_t done, std::int32_t total) {
  if (currentCallbacks->progress != nullptr) currentCallbacks->progress(done, total, currentCallbacks->context);
}

bool inside(const Rect16& r, const RowServer& image) {
  return r.left >= 0 && r.top >= 0 && r.right <= image.width && r.bottom <= image.height;
}

bool planesInside(std::int16_t low, std::int16_t high, const RowServer& image) {
  return low >= 0 && low <= high && high < image.planes;
}

class Run {
 public:
  Run(EntryPoint entry, RowServer& rows, const RunSettings& settings) : entry_(entry), rows_(rows) {
    record_.abortProc = abortProc;
    record_.progressProc = progressProc;
    record_.paramHandle = settings.paramHandle;
    record_.planes = static_cast<std::int16_t>(rows.planes);
    // Three planes are taken as RGB, and any other count as grey.
    record_.imageMode = rows.planes == 3 ? imageModeRgb : imageModeGrey;
    record_.filterRect = settings.filterRect;
    record_.memoryLimit = settings.memoryLimit;
    for (int i = 0; i < 3; ++i) {
      record_.hostForeColour[i] = settings.foreground[i];
      record_.hostBackColour[i] = settings.background[i];
    }
    record_.platformData = settings.platformData;
  }

  // Calls `selector`; false once the run is to end.
  bool call(std::int16_t selector) {
    std::int16_t result = 0;
    entry_(selector, &record_, nullptr, &result);
    // Only the first non-zero result is recorded, so a finish that fails later does not hide the
    // selector that failed first.
    if (result != 0 && outcome.result == 0) {
      outcome.result = result;
      outcome.selector = selector;
    }
    return result == 0;
  }

  // Continue calls until the plug-in empties both rectangles.
  bool runRows() {
    // The plug-in ends the loop by emptying both rectangles in a continue call. A failed call, a
    // refused request or a row failure also ends it early.
    while (!isEmpty(record_.inRect) || !isEmpty(record_.outRect)) {
      if (!serve()) return false;
      const bool carriedOn = call(selectorContinue);
      // Rows are kept before the call's result is checked, so rows written by a call that then
      // failed still reach the destination.
      if (outputServed_ && !rows_.keepDestinationRows()) return failRows();
      if (!carriedOn) return false;
    }
    return true;
  }

  RunOutcome finish() {
    outcome.paramHandle = record_.paramHandle;
    return outcome;
  }

  RunOutcome outcome;

 private:
  // Points inData and outData at the requested rectangles, or refuses a
  // request outside the image.
  bool serve() {
    record_.inData = nullptr;
    record_.outData = nullptr;
    outputServed_ = false;
    if (!isEmpty(record_.inRect)) {
      if (!inside(record_.inRect, rows_) || !planesInside(record_.inLoPlane, record_.inHiPlane, rows_)) return refuse();
      const std::uint8_t* data = rows_.sourceRows(record_.inRect.top, record_.inRect.bottom, record_.inRowBytes);
      if (data == nullptr) return failRows();
      // The offset skips to the requested column and first plane. For example, with 3 planes, left
      // 10 and inLoPlane 1, inData starts 31 bytes into the first served row. The server sets the
      // row stride in inRowBytes.
      record_.inData = const_cast<std::uint8_t*>(data) + record_.inRect.left * rows_.planes + record_.inLoPlane;
    }
    if (!isEmpty(record_.outRect)) {
      if (!inside(record_.outRect, rows_) || !planesInside(record_.outLoPlane, record_.outHiPlane, rows_)) {
        return refuse();
      }
      std::uint8_t* data = rows_.destinationRows(record_.outRect.top, record_.outRect.bottom, record_.outRowBytes);
      if (data == nullptr) return failRows();
      record_.outData = data + record_.outRect.left * rows_.planes + record_.outLoPlane;
      outputServed_ = true;
    }
    return true;
  }

  bool refuse() {
    outcome.badRequest = true;
    return false;
  }

  bool failRows() {
    outcome.rowFailure = rows_.failure();
    return false;
  }

  EntryPoint entry_;
  RowServer& rows_;
  bool outputServed_ = false;
  FilterRecord record_{};
};

}  // namespace

RunOutcome runFilter(EntryPoint entry, RowServer& rows, const RunSettings& settings, const RunCallbacks& callbacks) {
  // A callback may itself run another effect on this thread.
  const RunCallbacks* outer = currentCallbacks;
  currentCallbacks = &callbacks;
  Run run(entry, rows, settings);
  // With a dialog, parameters must succeed before prepare is called. Finish follows whenever
  // prepare succeeded, even when start or a continue failed.
  if ((!settings.withDialog || run.call(selectorParameters)) && run.call(selectorPrepare)) {
    if (run.call(selectorStart)) run.runRows();
    run.call(selectorFinish);
  }
  currentCallbacks = outer;
  return run.finish();
}

RunOutcome runFilter(EntryPoint entry, const Planes& source, Planes& destination, const RunSettings& settings,
                     const RunCallbacks& callbacks) {
  PlanesServer rows(source, destination);
  return runFilter(entry, rows, settings, callbacks);
}

namespace {

// An image the plug-in is only told the size of.
class ImageShape : public RowServer {
 public:
  using RowServer::RowServer;
  const std::uint8_t* sourceRows(int, int, std::int32_t&) override { return nullptr; }
  std::uint8_t* destinationRows(int, int, std::int32_t&) override { return nullptr; }
};

}  // namespace

RunOutcome prepareOnly(EntryPoint entry, int width, int height, int planes, const RunSettings& settings) {
  // All callbacks are null, so abortProc never asks to stop and progressProc reports nothing.
  const RunCallbacks none;
  const RunCallbacks* outer = currentCallbacks;
  currentCallbacks = &none;
  ImageShape shape(width, height, planes);
  Run run(entry, shape, settings);
  // ImageShape serves no rows, but start and continue are never called here, so no rows are asked
  // for.
  if (run.call(selectorPrepare)) run.call(selectorFinish);
  currentCallbacks = outer;
  return run.finish();
}

std::string failureReason(const RunOutcome& outcome, bool messageShown) {
  // A refused request takes precedence over a row failure, and both take precedence over the
  // result code.
  if (outcome.badRequest) return "the plug-in asked for pixels outside the image";
  if (!outcome.rowFailure.empty()) return outcome.rowFailure;
  switch (outcome.result) {
    case resultSuccess:
      return "";
    case resultOutOfMemory:
      return "not enough memory to complete this operation";
    case resultBadMode:
      return "the plug-in does not filter this kind of image";
    case resultStop:
      return messageShown ? "" : "the effect stopped";
    default:
      return "the plug-in failed with result " + std::to_string(outcome.result);
  }
}

}  // namespace tessary::host
