/*
 * Stores the registered dialog function in one file-local pointer, which a later registration
 * overwrites.
 */
#include "ui/win32/texture_controls_hook.h"

namespace tessary::ui {
namespace {
TextureControlsDialog textureControls = nullptr;
}  // namespace

void setTextureControlsDialog(TextureControlsDialog dialog) { textureControls = dialog; }

int runTextureControls(HWND owner) { return textureControls != nullptr ? textureControls(owner) : 1; }

}  // namespace tessary::ui
