// The about box (dialog 700): the small logo, the band picture and the logo
// drawn on white above the product's notice, and an OK button.
#include <windows.h>

#include <initializer_list>

#include "platform/win32/module_instance.h"
#include "ui/win32/about_box.h"
#include "ui/win32/about_hooks.h"
#include "ui/win32/dialog_procedures.h"

namespace tessary::ui {
namespace {

constexpr int aboutDialogId = 700;
enum ControlId { smallLogoId = 103, imageId = 104, logoId = 105 };

struct AboutBox {
  HBRUSH white = nullptr;
  HBITMAP smallLogo = nullptr, image = nullptr, logo = nullptr;
} aboutBox;

// Centred across the screen, a third of the free height from the top.
void centreOnScreen(HWND dialog) {
  RECT frame{};
  GetWindowRect(dialog, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 3,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Control `id` sized in pixels and centred across the client area, at its own height.
void centreControl(HWND dialog, int id, int width, int height) {
  HWND control = GetDlgItem(dialog, id);
  RECT client{}, place{};
  GetClientRect(dialog, &client);
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  SetWindowPos(control, nullptr, (client.right - width) / 2, place.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void openAboutBox(HWND dialog) {
  aboutBox.white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  centreOnScreen(dialog);
  sizeControl(dialog, smallLogoId, 36, 34);
  centreControl(dialog, imageId, 488, 98);
  centreControl(dialog, logoId, 488, 64);
  aboutBox.smallLogo = loadLogo(smallLogoBitmap);
  aboutBox.image = loadLogo(imageBitmap);
  aboutBox.logo = loadLogo(logoBitmap);
}

void paintAboutBox(HWND dialog) {
  PAINTSTRUCT paint;
  BeginPaint(dialog, &paint);  // erases to white (WM_CTLCOLORDLG)
  EndPaint(dialog, &paint);
  paintLogo(dialog, smallLogoId, aboutBox.smallLogo);
  paintLogo(dialog, logoId, aboutBox.logo);
  paintLogo(dialog, imageId, aboutBox.image);
}

void closeAboutBox(HWND dialog) {
  for (HBITMAP* bitmap : {&aboutBox.smallLogo, &aboutBox.image, &aboutBox.logo}) {
    if (*bitmap != nullptr) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
  EndDialog(dialog, 0);
}

}  // namespace

int runAbout(platform::WindowHandle parent) {
  if (!registerBitmapControl()) return 1;
  const INT_PTR result = DialogBoxParamA(platform::moduleInstance(), MAKEINTRESOURCEA(aboutDialogId),
                                         static_cast<HWND>(parent), AboutDialogProc, 0);
  unregisterBitmapControl();
  return result == -1 ? 1 : 0;
}

}  // namespace tessary::ui

INT_PTR CALLBACK tessary::ui::aboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  using namespace tessary::ui;
  switch (message) {
    case WM_INITDIALOG:
      openAboutBox(dialog);
      return TRUE;
    case WM_PAINT:
      paintAboutBox(dialog);
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      return reinterpret_cast<INT_PTR>(aboutBox.white);
    case WM_COMMAND:
      // Escape (IDCANCEL) closes the box as OK does.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) closeAboutBox(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}
