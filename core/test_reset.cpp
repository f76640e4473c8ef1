// The test-only entry that returns a plug-in to the state of a freshly
// loaded library, so one test process can run many host sessions.
#include "core/cursor.h"
#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/preview.h"
#include "core/random.h"

namespace tessary::test {

void resetFramework() {
  framework = Framework{};
  live = LiveValues{};
  dispatchState = DispatchState{};
  freePreviewImage(preview.source);
  freePreviewImage(preview.result);
  preview = Preview{};
  animateCursor(-1);
  setDialogSeam(noDialogs);
  resetRandom();
}

}  // namespace tessary::test
