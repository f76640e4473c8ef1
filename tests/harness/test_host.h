// An in-process host for tests: it owns a FilterRecord and an image, and
// drives a plug-in's entry point through the row protocol exactly as a host
// application would, serving inRect and outRect on every call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/effect.h"
#include "core/effect_parameters.h"
#include "core/filter_record.h"

namespace tessary::testkit {

struct Image {
  int width = 0, height = 0, planes = 1;
  std::vector<std::uint8_t> pixels;

  Image() = default;
  Image(int w, int h, int p, std::uint8_t fill = 0)
      : width(w), height(h), planes(p), pixels(static_cast<std::size_t>(w) * h * p, fill) {}
  std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * planes; }
  const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width * planes; }
  std::uint8_t& at(int x, int y, int c = 0) { return row(y)[x * planes + c]; }
  std::uint8_t at(int x, int y, int c = 0) const { return row(y)[x * planes + c]; }
};

using Entry = std::function<void(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result)>;

// The entry of an effect linked into the test program.
Entry entryOf(const Effect& effect);

class TestHost {
 public:
  // Resets the plug-in's process-wide state; messages the plug-in shows are
  // collected in messages.
  TestHost(Entry entry, const Image& image);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  FilterRecord record{};
  Image image;            // the destination, filtered in place
  const Image source;     // what the host delivers
  std::vector<std::string> messages;
  std::vector<std::int16_t> selectors;  // every call made, in order
  int continueCalls = 0;
  int progressCalls = 0;
  std::int32_t lastProgressDone = 0, lastProgressTotal = 0;
  int abortAfterCalls = -1;  // abortProc answers "stop" from this many continue calls on
  int maxContinueCalls = 1000000;

  // One call with the rectangles served; returns the result.
  std::int16_t call(std::int16_t selector);
  // prepare, start, continue until both rectangles are empty, finish.
  std::int16_t runRepeat();
  // parameters, then runRepeat.
  std::int16_t runWithDialog();

  // The host's copy of the parameter block, created with defaults by the
  // plug-in or set here by the test.
  EffectParameters* parameters() const { return parametersOf(record.paramHandle); }
  EffectParameters& createParameters();
  void setColours(std::uint32_t foreground, std::uint32_t background);
  void setRect(int left, int top, int right, int bottom);

  // Rows the plug-in wrote, in order (the top of each outRect served).
  std::vector<int> writtenRows;

 private:
  void serve();
  void takeBack();

  Entry entry_;
  std::vector<std::uint8_t> inBuffer_, outBuffer_;
  Rect16 servedOut_{};
  void* platformRecord_[1] = {nullptr};
  std::vector<std::uint8_t> ownBlock_;
};

// One start made to fail: which allocation failed, what the start returned
// and showed, and whether finish then freed every block.
struct FailedStart {
  int allocation;
  std::int16_t result;
  std::vector<std::string> messages;
  bool freedEverything;
};

// Makes allocation n of the start step fail, n = 1, 2, ..., each time on a
// fresh host from `makeHost` after a successful prepare, then finishes, until
// a start succeeds or `limit` starts have failed; one entry per failed start
// (a failed prepare ends the list with its own entry).
std::vector<FailedStart> failEachStartAllocation(const std::function<std::unique_ptr<TestHost>()>& makeHost,
                                                 int limit = 2000);

}  // namespace tessary::testkit
