// The dialog and window procedures a plug-in exports under these exact names
// (the Windows build only). Each lives in the file of its dialog or control.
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
