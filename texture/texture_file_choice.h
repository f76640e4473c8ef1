// Choosing a texture file with the system's open-file dialog.
#pragma once

#include "platform/platform.h"

namespace tessary {

constexpr int textureFilterBytes = 256;

// The dialog's file-type filter made from string 600 ("tif|*.tif|"): every
// occurrence of its last character becomes a zero byte, which leaves the
// pair "tif", "*.tif" and a double zero. False when the string is missing.
bool buildTextureFilter(char (&filter)[textureFilterBytes]);

// Shows the open-file dialog owned by `owner` and puts the chosen path, in
// lower case, into `path` (at most 255 bytes with its zero). Returns 1 when a
// file was chosen, else 0, after message 305 when the dialog itself failed
// (or 302 when the filter string is missing). Windows build only.
int chooseTextureFile(platform::WindowHandle owner, char* path);

}  // namespace tessary
