// The "BMP" control: room for a logo that its dialog draws, and the small
// logo's trick of turning the Effect Settings dialog once around.
#include <windows.h>

#include "platform/win32/module_instance.h"
#include "ui/win32/about_hooks.h"
#include "ui/win32/dialog_procedures.h"

namespace tessary::ui {
namespace {

constexpr const char* bitmapClass = "BMP";

// Turns the client area of `dialog` once around: `steps` times, the picture
// moves one pixel left (or up) and the pixel column (or row) pushed out comes
// back in at the far edge, so the last step restores the first picture.
void turnClientArea(HWND dialog, bool vertical) {
  RECT client{};
  GetClientRect(dialog, &client);
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return;
  // Without DCX_CLIPCHILDREN the controls turn with the dialog's background.
  HDC screen = GetDCEx(dialog, nullptr, DCX_CACHE);
  if (screen == nullptr) return;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP edge = CreateCompatibleBitmap(screen, vertical ? width : 1, vertical ? 1 : height);
  if (memory != nullptr && edge != nullptr) {
    HGDIOBJ previous = SelectObject(memory, edge);
    const int steps = vertical ? height : width;
    for (int step = 0; step < steps; ++step) {
      if (vertical) {
        BitBlt(memory, 0, 0, width, 1, screen, 0, 0, SRCCOPY);
        BitBlt(screen, 0, 0, width, height - 1, screen, 0, 1, SRCCOPY);
        BitBlt(screen, 0, height - 1, width, 1, memory, 0, 0, SRCCOPY);
      } else {
        BitBlt(memory, 0, 0, 1, height, screen, 0, 0, SRCCOPY);
        BitBlt(screen, 0, 0, width - 1, height, screen, 1, 0, SRCCOPY);
        BitBlt(screen, width - 1, 0, 1, height, memory, 0, 0, SRCCOPY);
      }
      GdiFlush();
    }
    SelectObject(memory, previous);
  }
  if (edge != nullptr) DeleteObject(edge);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(dialog, screen);
}

}  // namespace

bool registerBitmapControl() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = DrawBMPProc;
  windowClass.hInstance = platform::moduleInstance();
  windowClass.lpszClassName = bitmapClass;
  return RegisterClassA(&windowClass) != 0;
}

void unregisterBitmapControl() { UnregisterClassA(bitmapClass, platform::moduleInstance()); }

HBITMAP loadLogo(const char* name) { return LoadBitmapA(platform::moduleInstance(), name); }

void sizeControl(HWND dialog, int id, int width, int height) {
  SetWindowPos(GetDlgItem(dialog, id), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void paintLogo(HWND dialog, int id, HBITMAP bitmap) {
  HWND control = GetDlgItem(dialog, id);
  if (bitmap == nullptr || control == nullptr) return;
  BITMAP size{};
  if (GetObjectA(bitmap, sizeof size, &size) == 0) return;
  RECT client{};
  GetClientRect(control, &client);
  HDC target = GetDC(control);
  HDC source = CreateCompatibleDC(target);
  HGDIOBJ previous = SelectObject(source, bitmap);
  StretchBlt(target, 0, 0, client.right, client.bottom, source, 0, 0, size.bmWidth, size.bmHeight, SRCAND);
  SelectObject(source, previous);
  DeleteDC(source);
  ReleaseDC(control, target);
}

}  // namespace tessary::ui

LRESULT CALLBACK tessary::ui::bitmapControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      ValidateRect(window, nullptr);  // the dialog draws the logo
      return 0;
    case WM_LBUTTONDOWN:
      if (GetDlgCtrlID(window) == tessary::ui::turningLogoId) {
        HWND dialog = GetParent(window);
        if (wParam & MK_SHIFT) tessary::ui::turnClientArea(dialog, false);
        if (wParam & MK_CONTROL) tessary::ui::turnClientArea(dialog, true);
      }
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
