// The Texture Controls dialog (300) of the texture family. The Windows build only.
#pragma once

#include <windows.h>

namespace tessary {

// Lets the Effect Settings dialog's button 431 open the dialog; called as a
// texture-family plug-in is loaded.
void installTextureControls();

// The body of the exported TextureDialogProc.
INT_PTR CALLBACK textureControlsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tessary
