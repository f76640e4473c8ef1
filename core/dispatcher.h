// ENTRYPOINT1's dispatcher: the state that survives between host calls and
// the handling of every selector.
#pragma once

#include <cstdint>

#include "core/effect.h"
#include "platform/platform.h"

namespace tessary {

// The dialogs the dispatcher opens. Each returns the dialog's result:
// about: 0 closed, 1 could not be shown; settings: 0 Apply, 1 Cancel, -1
// creation failed, or the error code the dialog ended with.
struct DialogSeam {
  int (*runAbout)(platform::WindowHandle parent);
  int (*runSettings)(platform::WindowHandle parent);
};

// A build without dialogs (the native build) cannot show them.
extern const DialogSeam noDialogs;
void setDialogSeam(const DialogSeam& seam);

struct DispatchState {
  bool firstCall = true;
  bool dialogPending = false;
  bool proxyGathered = true;
  bool proxyAvailable = true;
  platform::WindowHandle parentWindow = nullptr;
};

extern DispatchState dispatchState;

void dispatch(const Effect& effect, std::int16_t selector, void* record, std::int16_t* result);

}  // namespace tessary
