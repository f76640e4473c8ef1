// How the Effect Settings dialog opens the Texture Controls dialog, which
// only the texture family carries. The Windows build only.
#pragma once

#include <windows.h>

namespace tessary::ui {

// Runs the Texture Controls dialog owned by `owner`: 0 OK, 1 Cancel, 4 its
// list strings are missing.
using TextureControlsDialog = int (*)(HWND owner);

// Called once by a texture-family plug-in as it is loaded.
void setTextureControlsDialog(TextureControlsDialog dialog);
// Button 431: runs the dialog that was set; 1 (as Cancel) when none was.
int runTextureControls(HWND owner);

}  // namespace tessary::ui
