// Small steps the plug-in's dialogs share: placing a dialog, reading scroll
// messages, showing numbers, filling and searching drop-down lists, asking.
// The Windows build only.
#pragma once

#include <windows.h>

#include <string>

#include "ui/slider_step.h"

namespace tessary::ui {

// x = (screen width - dialog width) / 2, y = (screen height - dialog height) / 3.
void centreOnScreen(HWND dialog);

ScrollRequest scrollRequestOf(WPARAM wParam);
// The thumb position a WM_HSCROLL carries, as the signed value it stands for.
inline int thumbOf(WPARAM wParam) { return static_cast<short>(HIWORD(wParam)); }
// Sets scroll bar `id` to `minimum` ... `maximum` and `position`.
void setupScrollBar(HWND dialog, int id, int minimum, int maximum, int position);

void setNumber(HWND dialog, int id, int value);  // signed decimal
void removeControl(HWND dialog, int id);

// Adds strings firstId, firstId + 1, ... until the string "0" to the list;
// false when one is missing.
bool fillListFromStrings(HWND dialog, int listId, unsigned firstId);
// The line of the drop-down list holding exactly `name` (case counts), or -1.
int findExactLine(HWND dialog, int listId, const std::string& name);
// The selected line's text; false when nothing is selected.
bool selectedText(HWND dialog, int listId, std::string& text);

// A Yes/No question with the question icon and an empty caption; true for Yes.
bool askYesNo(HWND owner, const std::string& question);

}  // namespace tessary::ui
