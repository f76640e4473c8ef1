#include "ui/win32/dialog_seam.h"

#include "core/dispatcher.h"
#include "ui/win32/about_box.h"

namespace tessary::ui {

void installDialogs() {
  // The Effect Settings dialog is not built yet: the dispatcher's refusal stands in.
  static const DialogSeam windowsDialogs{runAbout, noDialogs.runSettings};
  setDialogSeam(windowsDialogs);
}

}  // namespace tessary::ui
