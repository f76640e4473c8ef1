// What the Effect Settings dialog and the dispatcher's dialog runner call for
// the three preview views: the reduced view of the preview area (407), the
// source view (408) and the result view (409), and the Preview button (412).
// The Windows build only.
#pragma once

#include <windows.h>

namespace tessary::ui {

// Registers the window classes "ProxyPict", "BeforePict" and "AfterPict", in
// that order, before the dialog is created. False when one cannot be
// registered; the classes registered before it are unregistered again.
bool registerPreviewClasses(HINSTANCE instance);
// Unregisters the three classes in reverse order after the dialog has ended.
void unregisterPreviewClasses(HINSTANCE instance);

// WM_INITDIALOG, before the views first paint: marks the three views for
// their first-paint set-up, clears dragging and the result, and, when a
// preview area exists, opens the display layer. Returns 0, or -108 when the
// display layer cannot be opened (the dialog then ends with that code).
// The dispatcher closes the display layer and frees the preview images after
// the dialog has ended.
int beginPreviewDialog(HWND dialog);

// Whether a preview area exists; the Preview button is enabled only then.
bool previewAreaExists();

// End of WM_INITDIALOG: paints the three views at once, in the order reduced,
// source, result (each view's geometry builds on the one before).
void paintPreviewViews(HWND dialog);

// The Preview button: runs the effect with the live values on the region the
// source view shows. True when the result view now shows the new result (the
// dialog then disables Preview); false when nothing ran, the run was stopped,
// or memory ran out (message 300 already shown, the old result kept).
bool runPreviewFromButton(HWND dialog);

// WM_QUERYNEWPALETTE / WM_PALETTECHANGED (not caused by the dialog itself):
// realises the display layer's palette when a preview area exists. True when
// that changed any colour, so the dialog repaints itself.
bool realizePreviewPalette(HWND dialog, bool background);

// When a drag of the marker ends, the reduced view tells its dialog with
// WM_COMMAND: LOWORD(wParam) the view's id (407), HIWORD(wParam) this code,
// lParam the view. The dialog then enables Preview.
constexpr WORD regionMovedNotification = 1;

// Dialog end (Apply, Cancel or an early end): stops a drag still in progress.
void endPreviewDialog();

}  // namespace tessary::ui
