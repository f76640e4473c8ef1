// The dialog and window procedures of the Windows build. The plug-in exports
// each under its exact name, holding the standard floating-point state around
// the body declared below; Windows is always handed the exported one, so a
// state the host changes while a dialog is open never reaches the pixels.
#pragma once

#include <windows.h>

extern "C" {
INT_PTR CALLBACK DoParameters(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);       // Effect Settings (400)
INT_PTR CALLBACK DoSettings(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);         // Save Settings (100)
INT_PTR CALLBACK TextureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // Texture Controls (300)
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);    // About (700)
LRESULT CALLBACK DrawBMPProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);        // the "BMP" control
LRESULT CALLBACK ProxyPictWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);   // reduced view
LRESULT CALLBACK BeforePictWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // source view
LRESULT CALLBACK AfterPictWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);   // result view
}

// The bodies, each in the file of its dialog or control.
namespace tessary::ui {
INT_PTR CALLBACK effectSettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK saveSettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK aboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK bitmapControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK reducedViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK sourceViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK resultViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace tessary::ui
