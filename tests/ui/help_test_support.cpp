/*
 * Records each help engine call into the current HelpRecorder and gathers user messages through
 * the platform message handler; construction makes a recorder current, destruction clears it, so
 * engine calls need a live recorder.
 */
#include "tests/ui/help_test_support.h"

#include "platform/posix/native_host.h"

namespace tessary::testkit {
namespace {

HelpRecorder* current = nullptr;

bool show(void* window, const char* path, unsigned topic) {
  current->calls.push_back({"show", window, path, topic});
  // The result comes from showSucceeds, so a test can make the engine fail.
  return current->showSucceeds;
}

void quit(void* window, const char* path) { current->calls.push_back({"quit", window, path, 0}); }

void collect(const char* text, int, void* context) {
  static_cast<HelpRecorder*>(context)->messages.emplace_back(text);
}

constexpr ui::HelpEngine kRecordingEngine{show, quit};

}  // namespace

HelpRecorder::HelpRecorder() {
  current = this;
  platform::setMessageHandler(collect, this);
}

HelpRecorder::~HelpRecorder() {
  platform::setMessageHandler(nullptr, nullptr);
  current = nullptr;
}

const ui::HelpEngine& HelpRecorder::engine() const { return kRecordingEngine; }

}  // namespace tessary::testkit
