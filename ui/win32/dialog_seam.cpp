#include "ui/win32/dialog_seam.h"

#include <windows.h>

#include "core/dispatcher.h"
#include "core/errors.h"
#include "platform/win32/module_instance.h"
#include "ui/dialog_ids.h"
#include "ui/win32/about_box.h"
#include "ui/win32/about_hooks.h"
#include "ui/win32/dialog_procedures.h"
#include "ui/win32/preview_hooks.h"

namespace tessary::ui {
namespace {

// The window classes the dialog's controls need are registered around it:
// without "BMP" the run just stops; without a view class the dialog cannot
// be shown.
int runSettings(platform::WindowHandle parent) {
  HINSTANCE instance = platform::moduleInstance();
  if (!registerBitmapControl()) return errorCancel;
  if (!registerPreviewClasses(instance)) {
    unregisterBitmapControl();
    return errorDialog;
  }
  const auto result = DialogBoxParamA(instance, MAKEINTRESOURCEA(effectSettingsDialog), static_cast<HWND>(parent),
                                      DoParameters, 0);
  unregisterPreviewClasses(instance);
  unregisterBitmapControl();
  return static_cast<int>(result);
}

}  // namespace

void installDialogs() {
  static const DialogSeam windowsDialogs{runAbout, runSettings};
  setDialogSeam(windowsDialogs);
}

}  // namespace tessary::ui
