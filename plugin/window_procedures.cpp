// The dialog and window procedures a plug-in exports (the Windows build only).
// Windows calls them from message loops the host may share, so each runs its
// body in the standard floating-point state and gives the host's state back.
#include <windows.h>

#include "plugin/floating_point.h"
#include "ui/win32/dialog_procedures.h"
#if defined(TESSARY_TEXTURE_FAMILY)
#include "texture/win32/texture_dialog.h"
#endif

namespace {

template <auto body, typename Result>
Result standardState(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const tessary::ScopedFloatingPointState standard;
  return body(window, message, wParam, lParam);
}

}  // namespace

extern "C" {

INT_PTR CALLBACK DoParameters(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::ui::effectSettingsProcedure, INT_PTR>(dialog, message, wParam, lParam);
}

INT_PTR CALLBACK DoSettings(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::ui::saveSettingsProcedure, INT_PTR>(dialog, message, wParam, lParam);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::ui::aboutProcedure, INT_PTR>(dialog, message, wParam, lParam);
}

LRESULT CALLBACK DrawBMPProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::ui::bitmapControlProcedure, LRESULT>(window, message, wParam, lParam);
}

LRESULT CALLBACK ProxyPictWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::ui::reducedViewProcedure, LRESULT>(window, message, wParam, lParam);
}

LRESULT CALLBACK BeforePictWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::ui::sourceViewProcedure, LRESULT>(window, message, wParam, lParam);
}

LRESULT CALLBACK AfterPictWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::ui::resultViewProcedure, LRESULT>(window, message, wParam, lParam);
}

#if defined(TESSARY_TEXTURE_FAMILY)
INT_PTR CALLBACK TextureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return standardState<tessary::textureControlsProcedure, INT_PTR>(dialog, message, wParam, lParam);
}
#endif

}  // extern "C"
