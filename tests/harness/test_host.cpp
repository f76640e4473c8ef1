/*
 * Drives a plug-in's entry point in process through prepare, start, continue and finish. Before
 * each continue call it serves copies of the requested source and destination rectangles, and
 * after the call it copies the destination copy back into the image. The plug-in's abort and
 * progress callbacks take no context, so they reach the most recently constructed host through one
 * file-level pointer. The constructor resets the framework and the allocation-failure hook.
 * failEachStartAllocation builds a fresh host for every attempt.
 */
#include "tests/harness/test_host.h"

#include <cstring>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/memory.h"
#include "platform/posix/native_host.h"
#include "platform/posix/test_hooks.h"

namespace tessary::testkit {
namespace {

// The host that the context-free callbacks report to. It is set by the latest constructor and
// cleared only by that same host's destructor.
TestHost* current = nullptr;

// continueCalls is incremented before the entry runs. With abortAfterCalls 2, the first continue
// sees 1 and goes on, and the second sees 2 and is told to stop. A negative limit, or no host,
// always answers 0.
std::int32_t abortProc() {
  return current != nullptr && current->abortAfterCalls >= 0 && current->continueCalls >= current->abortAfterCalls ? 1
                                                                                                                  : 0;
}

void progressProc(std::int32_t done, std::int32_t total) {
  if (current == nullptr) return;
  ++current->progressCalls;
  current->lastProgressDone = done;
  current->lastProgressTotal = total;
}

// The context is the host registered in the constructor, and the int argument is ignored.
void collectMessage(const char* text, int, void* context) {
  static_cast<TestHost*>(context)->messages.emplace_back(text);
}

}  // namespace

// The lambda holds a reference to effect, so the effect must outlive the returned Entry. The data
// pointer is dropped.
Entry entryOf(const Effect& effect) {
  return [&effect](std::int16_t selector, void* record, std::intptr_t*, std::int16_t* result) {
    dispatch(effect, selector, record, result);
  };
}

// The framework and allocation failures are reset before the message handler and the callbacks are
// pointed at this host. filterRect covers the whole picture, and any plane count other than 3 is
// reported as grey.
TestHost::TestHost(Entry entry, const Image& picture) : image(picture), source(picture), entry_(std::move(entry)) {
  test::resetFramework();
  platform::test::failAllocation(0);
  platform::setMessageHandler(collectMessage, this);
  current = this;
  record.abortProc = abortProc;
  record.progressProc = progressProc;
  record.planes = static_cast<std::int16_t>(picture.planes);
  record.imageMode = picture.planes == 3 ? imageModeRgb : imageModeGrey;
  setRect(0, 0, picture.width, picture.height);
  record.memoryLimit = 64 * 1024 * 1024;
  setColours(0x000000, 0xFFFFFF);
  record.platformData = platformRecord_;
}

TestHost::~TestHost() {
  // paramHandle goes through freeBlock only when createParameters did not supply it. A block made
  // here lives in ownBlock_ and is released with the host.
  if (record.paramHandle != nullptr && ownBlock_.empty()) freeBlock(record.paramHandle);  // the plug-in made it
  platform::setMessageHandler(nullptr, nullptr);
  platform::test::failAllocation(0);
  if (current == this) current = nullptr;
}

// Rect16 is ordered top, left, bottom, right, so the arguments are reordered and truncated to 16
// bits.
void TestHost::setRect(int left, int top, int right, int bottom) {
  record.filterRect = Rect16{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                             static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
}

// Colours are 0xRRGGBB. For example, 0x1E3C8C gives i=0 the bits 16-23 = 30, i=1 the value 60 and
// i=2 the value 140.
void TestHost::setColours(std::uint32_t foreground, std::uint32_t background) {
  for (int i = 0; i < 3; ++i) {
    record.hostForeColour[i] = static_cast<std::uint8_t>(foreground >> (16 - 8 * i));
    record.hostBackColour[i] = static_cast<std::uint8_t>(background >> (16 - 8 * i));
  }
}

// The block begins with a pointer to the parameters, which start sizeof(void*) bytes in, and
// paramHandle points at that pointer. Calling this again zeroes the block and invalidates earlier
// references.
EffectParameters& TestHost::createParameters() {
  ownBlock_.assign(parameterBlockBytes, 0);
  auto* parameters = reinterpret_cast<EffectParameters*>(ownBlock_.data() + sizeof(void*));
  std::memcpy(ownBlock_.data(), &parameters, sizeof parameters);
  record.paramHandle = ownBlock_.data();
  return *parameters;
}

// Copies the requested source rectangle into the in buffer and the current
// destination rectangle into the out buffer.
void TestHost::serve() {
  const int planes = image.planes;
  auto copyOut = [&](const Rect16& r, const Image& from, std::vector<std::uint8_t>& buffer, std::int32_t& rowBytes,
                     void*& data) {
    // An empty rectangle hands the plug-in a null pointer and leaves rowBytes unchanged.
    if (isEmpty(r)) {
      data = nullptr;
      return;
    }
    rowBytes = (r.right - r.left) * planes;
    buffer.assign(static_cast<std::size_t>(rowBytes) * (r.bottom - r.top), 0);
    for (int y = r.top; y < r.bottom; ++y) {
      std::memcpy(buffer.data() + static_cast<std::size_t>(y - r.top) * rowBytes, from.row(y) + r.left * planes,
                  static_cast<std::size_t>(rowBytes));
    }
    data = buffer.data();
  };
  copyOut(record.inRect, source, inBuffer_, record.inRowBytes, record.inData);
  copyOut(record.outRect, image, outBuffer_, record.outRowBytes, record.outData);
  // This is remembered so that takeBack copies the rectangle that was served, even if the plug-in
  // moves outRect during the call.
  servedOut_ = record.outRect;
}

// The out buffer's stride is outRowBytes as set by serve.
void TestHost::takeBack() {
  if (isEmpty(servedOut_)) return;
  const int planes = image.planes;
  for (int y = servedOut_.top; y < servedOut_.bottom; ++y) {
    std::memcpy(image.row(y) + servedOut_.left * planes,
                outBuffer_.data() + static_cast<std::size_t>(y - servedOut_.top) * record.outRowBytes,
                static_cast<std::size_t>((servedOut_.right - servedOut_.left) * planes));
  }
}

std::int16_t TestHost::call(std::int16_t selector) {
  selectors.push_back(selector);
  // 0x7777 comes back unchanged if the entry never writes a result.
  std::int16_t result = 0x7777;
  if (selector == selectorContinue) {
    serve();
    ++continueCalls;
  }
  const Rect16 outBefore = record.outRect;
  // The about selector receives the platform data field instead of the whole record.
  entry_(selector, selector == selectorAbout ? static_cast<void*>(&record.platformData) : &record, nullptr, &result);
  if (selector == selectorContinue) {
    takeBack();
    // A row counts as written when outRect moved on past it.
    if (!isEmpty(outBefore) && record.outRect.top != outBefore.top) writtenRows.push_back(outBefore.top);
  }
  return result;
}

// Continue calls stop on a nonzero result, when both rectangles are empty, or at maxContinueCalls.
// Finish always runs, and an earlier failure takes precedence over finish's result.
std::int16_t TestHost::runRepeat() {
  std::int16_t result = call(selectorPrepare);
  if (result != 0) return result;
  result = call(selectorStart);
  while (result == 0 && (!isEmpty(record.inRect) || !isEmpty(record.outRect)) && continueCalls < maxContinueCalls) {
    result = call(selectorContinue);
  }
  const std::int16_t finishResult = call(selectorFinish);
  return result != 0 ? result : finishResult;
}

std::int16_t TestHost::runWithDialog() {
  std::int16_t result = call(selectorParameters);
  return result != 0 ? result : runRepeat();
}

std::vector<FailedStart> failEachStartAllocation(const std::function<std::unique_ptr<TestHost>()>& makeHost,
                                                 int limit) {
  std::vector<FailedStart> failed;
  for (int n = 1; n <= limit; ++n) {
    // Blocks are counted before the host exists, so freedEverything compares against the state
    // before this attempt.
    const int blocks = platform::test::liveBlockCount();
    std::unique_ptr<TestHost> host = makeHost();
    const std::int16_t prepared = host->call(selectorPrepare);
    if (prepared != 0) {
      // A failed prepare ends the list with freedEverything false, because start is never reached.
      failed.push_back({n, prepared, host->messages, false});
      break;
    }
    // Only start runs with allocation n failing. The hook is cleared before finish so that finish
    // can allocate and free normally.
    platform::test::failAllocation(n);
    const std::int16_t result = host->call(selectorStart);
    platform::test::failAllocation(0);
    host->call(selectorFinish);
    // The messages are copied before the host is destroyed, and live blocks are counted after its
    // destruction.
    const std::vector<std::string> messages = host->messages;
    host.reset();
    // A successful start means n is past the last allocation start makes.
    if (result == 0) break;
    failed.push_back({n, result, messages, platform::test::liveBlockCount() == blocks});
  }
  return failed;
}

}  // namespace tessary::testkit
