/*
 * Wraps the Win32 calls the dialogs share. These place a dialog on screen, turn WM_HSCROLL codes
 * into ScrollRequest values for scrolledValue, set scroll bars and numbers, and fill and search
 * drop-down lists. The list lookups read each line's text by asking its length first.
 */
#include "ui/win32/dialog_controls.h"

#include <vector>

#include "ui/string_list.h"

namespace tessary::ui {

void centreOnScreen(HWND dialog) {
  RECT frame;
  GetWindowRect(dialog, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  // A third of the free height puts the dialog above centre; a 300-pixel-high dialog on a
  // 768-pixel screen gets y = 156.
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ScrollRequest scrollRequestOf(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: return ScrollRequest::lineLeft;
    case SB_LINERIGHT: return ScrollRequest::lineRight;
    case SB_PAGELEFT: return ScrollRequest::pageLeft;
    case SB_PAGERIGHT: return ScrollRequest::pageRight;
    case SB_THUMBPOSITION: return ScrollRequest::thumbPosition;
    case SB_THUMBTRACK: return ScrollRequest::thumbTrack;
    default: return ScrollRequest::other;
  }
}

void setupScrollBar(HWND dialog, int id, int minimum, int maximum, int position) {
  HWND bar = GetDlgItem(dialog, id);
  // The range is set without redrawing, and the position call then redraws once.
  SetScrollRange(bar, SB_CTL, minimum, maximum, FALSE);
  SetScrollPos(bar, SB_CTL, position, TRUE);
}

void setNumber(HWND dialog, int id, int value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }

void removeControl(HWND dialog, int id) {
  if (HWND control = GetDlgItem(dialog, id)) DestroyWindow(control);
}

bool fillListFromStrings(HWND dialog, int listId, unsigned firstId) {
  std::vector<std::string> entries;
  // Entries read before a missing string are still added, so a false result can leave the list
  // partly filled.
  const bool complete = loadStringList(firstId, entries);
  for (const std::string& entry : entries) {
    SendDlgItemMessageA(dialog, listId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
  return complete;
}

namespace {

std::string lineText(HWND dialog, int listId, int line) {
  const LRESULT length = SendDlgItemMessageA(dialog, listId, CB_GETLBTEXTLEN, static_cast<WPARAM>(line), 0);
  if (length == CB_ERR) return {};
  // The extra byte takes the terminating zero that CB_GETLBTEXT writes; resize then drops it.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendDlgItemMessageA(dialog, listId, CB_GETLBTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

int findExactLine(HWND dialog, int listId, const std::string& name) {
  const int count = static_cast<int>(SendDlgItemMessageA(dialog, listId, CB_GETCOUNT, 0, 0));
  for (int line = 0; line < count; ++line) {
    // The first match wins, so a name that appears twice finds its earlier line.
    if (lineText(dialog, listId, line) == name) return line;
  }
  return -1;
}

bool selectedText(HWND dialog, int listId, std::string& text) {
  const LRESULT line = SendDlgItemMessageA(dialog, listId, CB_GETCURSEL, 0, 0);
  if (line == CB_ERR) return false;
  text = lineText(dialog, listId, static_cast<int>(line));
  return true;
}

bool askYesNo(HWND owner, const std::string& question) {
  return MessageBoxA(owner, question.c_str(), "", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace tessary::ui
