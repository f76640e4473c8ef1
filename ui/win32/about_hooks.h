// The "BMP" control and the logos it shows, for the about box and the Effect
// Settings dialog. A "BMP" control reserves room only: its owning dialog
// draws the bitmap into it on every paint. A left-button press on the
// control 442 (the small logo of the Effect Settings dialog) with Shift
// and/or Ctrl held turns the whole dialog's client area once around; the
// control's window procedure does that by itself.
#pragma once

#include <windows.h>

namespace tessary::ui {

constexpr int turningLogoId = 442;

// The four logos by resource name.
constexpr const char* smallLogoBitmap = "QM_MARK";  // 36 x 34
constexpr const char* smallBannerBitmap = "QM_SMALL";  // 180 x 25
constexpr const char* logoBitmap = "QM_LOGO";  // 488 x 64
constexpr const char* imageBitmap = "QM_IMAGE";  // 488 x 98

// Registers the "BMP" class of this module before a dialog using it is
// created; false when the system refuses (the dialog is then not shown).
bool registerBitmapControl();
void unregisterBitmapControl();

// A logo of this module; null when it cannot be loaded (it is then not drawn).
HBITMAP loadLogo(const char* name);

// Sizes control `id` of `dialog` to width x height pixels, keeping its place.
void sizeControl(HWND dialog, int id, int width, int height);

// Copies `bitmap` over the whole client area of control `id` of `dialog`,
// ANDed with what is there; nothing for a null bitmap. Call on every paint
// of the dialog.
void paintLogo(HWND dialog, int id, HBITMAP bitmap);

}  // namespace tessary::ui
