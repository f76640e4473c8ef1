// The preview as the Effect Settings dialog drives it: the views' window
// classes, their set-up when the dialog opens, the Preview button's run and
// the display layer's palette.
#include <windows.h>
#include <vfw.h>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/preview.h"
#include "ui/preview_result.h"
#include "ui/win32/dialog_procedures.h"
#include "ui/win32/preview_hooks.h"
#include "ui/win32/preview_state.h"

namespace tessary::ui {
namespace {

// One preview view's window class and its cursor choice.
struct ViewClass {
  const char* name;
  WNDPROC procedure;
  bool arrow;  // the reduced view sets its cursor itself
};

// Registered in this order and unregistered in reverse.
const ViewClass viewClasses[] = {{"ProxyPict", ProxyPictWndProc, false},
                                 {"BeforePict", BeforePictWndProc, true},
                                 {"AfterPict", AfterPictWndProc, true}};

// Called by the dispatcher, through releasePreviewImages, after the dialog.
void closeDisplay() {
  // Nulling the display makes realizePreviewPalette skip it, and a null dialog makes the views
  // stop painting and ignore the mouse.
  if (views.display != nullptr) DrawDibClose(views.display);
  views.display = nullptr;
  freePreviewImage(views.spareResult);
  views.dialog = nullptr;
}

// Fields go in the order top, left, bottom, right; each coordinate is narrowed to 16 bits.
Rect16 asRect16(const Rect32& r) {
  return {static_cast<std::int16_t>(r.top), static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.bottom),
          static_cast<std::int16_t>(r.right)};
}

}  // namespace

// If registering the class at index i fails, classes i-1 down to 0 are unregistered: a failure on
// "AfterPict" unregisters "BeforePict" and then "ProxyPict".
bool registerPreviewClasses(HINSTANCE instance) {
  for (std::size_t i = 0; i < std::size(viewClasses); ++i) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = viewClasses[i].procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = viewClasses[i].arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = viewClasses[i].name;
    if (RegisterClassA(&windowClass) == 0) {
      while (i-- > 0) UnregisterClassA(viewClasses[i].name, instance);
      return false;
    }
  }
  return true;
}

void unregisterPreviewClasses(HINSTANCE instance) {
  for (std::size_t i = std::size(viewClasses); i-- > 0;) UnregisterClassA(viewClasses[i].name, instance);
}

bool previewAreaExists() { return dispatchState.proxyAvailable && preview.source.rows != nullptr; }

// The views are reset for each dialog and the cursors are loaded in all cases.
int beginPreviewDialog(HWND dialog) {
  views = PreviewViews{};
  views.dialog = dialog;
  views.geometry = startGeometry(previewAreaExists() ? preview.previewArea : Rect32{});
  views.sizingCursor = LoadCursorA(nullptr, IDC_SIZEALL);
  views.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Without a usable area the dialog still opens with 0, and the views show the no-preview text.
  if (!views.geometry.available) return 0;
  views.display = DrawDibOpen();
  if (views.display == nullptr) {
    views.geometry.available = false;
    return resultOutOfMemory;
  }
  // Registered only after the display opened, so the dispatcher closes it after the dialog.
  preview.closeDisplay = closeDisplay;
  return 0;
}

// All three geometries are set up first; RDW_UPDATENOW then paints each view before the next.
void paintPreviewViews(HWND dialog) {
  SetCursor(views.arrowCursor);
  setUpViewsThrough(resultViewId);
  for (int id : {reducedViewId, sourceViewId, resultViewId}) {
    RedrawWindow(GetDlgItem(dialog, id), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

bool runPreviewFromButton(HWND dialog) {
  // Refuses a run while another is under way, or when the call comes from a dialog other than the
  // one the views belong to.
  if (!views.geometry.available || views.running || views.dialog != dialog) return false;
  HCURSOR previous = GetCursor();
  views.running = true;
  // The run writes into spareResult; the cursor saved before it is restored afterwards.
  const std::int16_t result = runPreviewKeepingResult(asRect16(previewRegion(views.geometry)), views.spareResult);
  views.running = false;
  SetCursor(previous);
  if (result != 0) return false;
  views.resultValid = true;
  // The result view repaints on this notification now that resultValid is set.
  SendMessageA(GetDlgItem(dialog, resultViewId), viewNotification, 0, 0);
  return true;
}

// background is true for WM_PALETTECHANGED and false for WM_QUERYNEWPALETTE.
bool realizePreviewPalette(HWND dialog, bool background) {
  if (!views.geometry.available || views.display == nullptr) return false;
  HDC dc = GetDC(dialog);
  const UINT changed = DrawDibRealize(views.display, dc, background);
  ReleaseDC(dialog, dc);
  return changed > 0;
}

// The capture is released only when a drag is in progress.
void endPreviewDialog() {
  if (!views.dragging) return;
  views.dragging = false;
  ReleaseCapture();
}

}  // namespace tessary::ui
