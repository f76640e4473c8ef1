/*
 * Runs a test script against the dialogs a plug-in opens on this thread and closes every message
 * box it shows. A CBT hook sees each window as it is activated: a message box has its text printed
 * and gets a click posted. A 50 ms timer advances one step at a time through the shared `driver`
 * state. Most steps act on the active non-message-box dialog, either by setting a control or by
 * posting the notification a user's action would send. A step that returns false is retried on the
 * next tick. `readScript` must fill the steps first; `startDriving` then runs them on the thread
 * that will show the dialogs, and `stopDriving` ends them.
 */
#include "hosts/winhost/dialog_driver.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hosts/winhost/help_engine.h"
#include "hosts/winhost/screenshot.h"

namespace tessary::winhost {
namespace {

constexpr int messageBoxTextId = 0xFFFF;  // the static that holds a message box's text
constexpr UINT tickMilliseconds = 50;

// State shared by the hook, the timer and the public calls; `next` indexes the step the timer
// tries on its next tick.
struct Driver {
  HHOOK hook = nullptr;
  UINT_PTR timer = 0;
  std::vector<ScriptStep> steps;
  std::size_t next = 0;
  int answer = 0;             // for the next message box; 0: OK, else Yes
  DWORD waitStarted = 0;      // while a wait step runs
  HWND lastDialog = nullptr;  // the dialog of the latest step, brought back after help
} driver;

bool hasClass(HWND window, const char* name) {
  char found[64] = {};
  GetClassNameA(window, found, sizeof found);
  return lstrcmpiA(found, name) == 0;
}

// Enumeration callback that stops at the first child which is neither a button nor a static and
// marks it found; returning FALSE ends EnumChildWindows early.
BOOL CALLBACK findInputControl(HWND child, LPARAM found) {
  if (hasClass(child, "Button") || hasClass(child, "Static")) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// A message box: a dialog whose text is static 0xFFFF and which has nothing
// but buttons and statics (a dialog's unnamed label has that id too).
bool isMessageBox(HWND window) {
  if (!hasClass(window, "#32770")) return false;
  HWND text = GetDlgItem(window, messageBoxTextId);
  if (text == nullptr || !hasClass(text, "Static")) return false;
  bool inputControl = false;
  EnumChildWindows(window, findInputControl, reinterpret_cast<LPARAM>(&inputControl));
  return !inputControl;
}

// The dialog the user would be looking at: this thread's active window.
HWND activeDialog() {
  // Message boxes are excluded because the hook closes them itself; when a message box is active,
  // no dialog steps run.
  HWND window = GetActiveWindow();
  return window != nullptr && hasClass(window, "#32770") && !isMessageBox(window) ? window : nullptr;
}

void closeMessageBox(HWND box) {
  char text[1024] = {};
  GetWindowTextA(GetDlgItem(box, messageBoxTextId), text, sizeof text);
  std::printf("message: %s\n", text);
  std::fflush(stdout);
  // An armed answer is used once and then cleared. With none, the box gets OK if it has that
  // button, else Yes; a Yes/No box therefore gets IDYES.
  int button = driver.answer;
  if (button == 0) button = GetDlgItem(box, IDOK) != nullptr ? IDOK : IDYES;
  driver.answer = 0;
  // The click is posted rather than sent, because this runs inside the CBT hook before activation
  // completes; the box handles the click later from its own message loop.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

// Presses the left button at the first point of `points` ("X1 Y1 X2 Y2",
// client coordinates of `control`), moves to the second in steps and lets go.
void drag(HWND control, const std::string& points) {
  // Missing numbers stay 0. For "0 0 80 40" the eight moves go to (10,5), (20,10) and so on up to
  // (80,40), and the button is released there.
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::istringstream(points) >> x1 >> y1 >> x2 >> y2;
  constexpr int steps = 8;
  PostMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(x1, y1));
  PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x1, y1));
  for (int i = 1; i <= steps; ++i) {
    const int x = x1 + (x2 - x1) * i / steps, y = y1 + (y2 - y1) * i / steps;
    PostMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  }
  PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(x2, y2));
}

void postScroll(HWND dialog, HWND bar, WORD request, int position) {
  // The position travels in the high word of wParam, so it is cut to 16 bits.
  PostMessageA(dialog, WM_HSCROLL, MAKEWPARAM(request, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(bar));
}

std::string textOf(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

void showControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) {
    std::printf("control %d: absent\n", id);
    return;
  }
  std::printf("control %d: %s '%s'", id, IsWindowEnabled(control) ? "enabled" : "disabled", textOf(control).c_str());
  if (hasClass(control, "ScrollBar")) {
    int minimum = 0, maximum = 0;
    GetScrollRange(control, SB_CTL, &minimum, &maximum);
    std::printf(" position %d range %d %d", GetScrollPos(control, SB_CTL), minimum, maximum);
  }
  std::printf("\n");
}

void showItems(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  const int count = list != nullptr ? static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)) : 0;
  std::string items;
  for (int i = 0; i < count; ++i) {
    char text[512] = {};
    // An entry only gets copied when its length plus the terminator fits the buffer; a longer one
    // is printed as an empty entry.
    if (SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < static_cast<LRESULT>(sizeof text)) {
      SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    }
    if (i > 0) items += '|';
    items += text;
  }
  std::printf("items %d: %s\n", id, items.c_str());
}

void notify(HWND dialog, int id, WORD code) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Carries out `step` on `dialog`; false when the step must be tried again later.
bool perform(const ScriptStep& step, HWND dialog) {
  HWND control = GetDlgItem(dialog, step.id);
  const int value = std::atoi(step.argument.c_str());
  if (step.command == "wait") {
    // The `| 1` keeps the start stamp non-zero, because 0 marks "no wait running". The step
    // returns false until `id` milliseconds have passed; `wait 200` therefore holds the script for
    // about four ticks.
    if (driver.waitStarted == 0) driver.waitStarted = GetTickCount() | 1;
    if (GetTickCount() - driver.waitStarted < static_cast<DWORD>(step.id)) return false;
    driver.waitStarted = 0;
  } else if (step.command == "help") {
    // The help engine's window takes the focus; the dialog gets it back.
    const std::string title = helpTopicTitle(step.id);
    std::printf("help: %s\n", title.empty() ? "none" : title.c_str());
    // The dialog is the last one a tick saw, because while help has the focus `activeDialog` may
    // find none.
    if (driver.lastDialog != nullptr && IsWindow(driver.lastDialog)) SetForegroundWindow(driver.lastDialog);
  } else if (step.command == "answer") {
    driver.answer = step.id;
  } else if (step.command == "click") {
    notify(dialog, step.id, BN_CLICKED);
  } else if (step.command == "scroll") {
    // The bar is moved first, so a dialog that reads the bar's position while it handles the
    // posted SB_THUMBPOSITION finds the new value.
    SetScrollPos(control, SB_CTL, value, TRUE);
    PostMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, value), reinterpret_cast<LPARAM>(control));
  } else if (step.command == "line" || step.command == "page") {
    const bool line = step.command == "line";
    postScroll(dialog, control, value < 0 ? (line ? SB_LINELEFT : SB_PAGELEFT) : (line ? SB_LINERIGHT : SB_PAGERIGHT), 0);
    postScroll(dialog, control, SB_ENDSCROLL, 0);
  } else if (step.command == "track") {
    postScroll(dialog, control, SB_THUMBTRACK, value);
  } else if (step.command == "show") {
    showControl(dialog, step.id);
  } else if (step.command == "items") {
    showItems(dialog, step.id);
  } else if (step.command == "focus") {
    const LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // The default button is printed as 0 when DM_GETDEFID reports no default in its high word.
    std::printf("focus: %d default: %d\n", GetDlgCtrlID(GetFocus()), HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : 0);
  } else if (step.command == "title") {
    // The step is retried on every tick until the caption matches exactly, so a caption that never
    // matches holds the script until the watchdog fires.
    if (textOf(dialog) != step.argument) return false;
  } else if (step.command == "press") {
    WPARAM keys = MK_LBUTTON;
    if (step.argument.find("shift") != std::string::npos) keys |= MK_SHIFT;
    if (step.argument.find("ctrl") != std::string::npos) keys |= MK_CONTROL;
    // The click lands at client point (1,1). The release clears MK_LBUTTON but keeps the shift and
    // ctrl flags.
    PostMessageA(control, WM_LBUTTONDOWN, keys, MAKELPARAM(1, 1));
    PostMessageA(control, WM_LBUTTONUP, keys & ~WPARAM{MK_LBUTTON}, MAKELPARAM(1, 1));
  } else if (step.command == "select") {
    const bool dropDown = hasClass(control, "ComboBox");
    // Setting the selection by message does not notify the parent, so the change notification a
    // user's choice would cause is posted next.
    SendMessageA(control, dropDown ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(value), 0);
    notify(dialog, step.id, dropDown ? CBN_SELCHANGE : LBN_SELCHANGE);
  } else if (step.command == "text") {
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.argument.c_str()));
    notify(dialog, step.id, EN_CHANGE);
  } else if (step.command == "shot" || step.command == "look") {
    std::string reason;
    if (!saveWindowPicture(dialog, step.argument, reason, step.command == "shot")) {
      std::printf("winhost: %s\n", reason.c_str());
    }
  } else if (step.command == "where") {
    RECT frame{};
    GetWindowRect(dialog, &frame);
    std::printf("window: %ld %ld %ld %ld screen %d %d\n", frame.left, frame.top, frame.right - frame.left,
                frame.bottom - frame.top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  } else if (step.command == "drag") {
    drag(control, step.argument);
  } else if (step.command == "pixels") {
    std::string reason;
    if (!saveClientPixels(control, step.argument, reason)) std::printf("winhost: %s\n", reason.c_str());
  }
  // Each step that completes prints one line with its script line number. A step that returns
  // false prints nothing until it succeeds.
  std::printf("step: %d %s\n", step.line, step.command.c_str());
  std::fflush(stdout);
  return true;
}

void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
  // Once every step is done, the timer keeps firing but does nothing.
  if (driver.next >= driver.steps.size()) return;
  const ScriptStep& step = driver.steps[driver.next];
  HWND dialog = activeDialog();
  if (dialog != nullptr) driver.lastDialog = dialog;
  // Waiting, arming an answer and reading help need no dialog; everything else does.
  if (dialog == nullptr && step.command != "wait" && step.command != "answer" && step.command != "help") return;
  // A step that returns false keeps `next` unchanged, so the same step is tried again on the next
  // tick.
  if (perform(step, dialog)) ++driver.next;
}

LRESULT CALLBACK watchWindows(int code, WPARAM wParam, LPARAM lParam) {
  // For HCBT_ACTIVATE, wParam is the window being activated, so each message box is caught once as
  // it first comes up.
  if (code == HCBT_ACTIVATE && isMessageBox(reinterpret_cast<HWND>(wParam))) closeMessageBox(reinterpret_cast<HWND>(wParam));
  return CallNextHookEx(driver.hook, code, wParam, lParam);
}

bool knownCommand(const std::string& command) {
  // These names must match the branches of `perform`; a name listed here but not handled there
  // would pass `readScript` and only print its "step:" line.
  for (const char* known : {"click", "press", "scroll", "line", "page", "track", "select", "text", "answer", "shot",
                            "look", "where", "wait", "drag", "pixels", "show", "items", "focus", "title", "help"}) {
    if (command == known) return true;
  }
  return false;
}

}  // namespace

bool readScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& reason) {
  std::ifstream file(path);
  if (!file) {
    reason = "cannot open script " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    // The trailing '\r' is dropped, so scripts with CRLF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    ScriptStep step;
    step.line = number;
    // A blank line fails the first read and is skipped, as is one whose first word starts with
    // '#'.
    if (!(words >> step.command) || step.command[0] == '#') continue;
    std::string id;
    if (!knownCommand(step.command)) {
      reason = path + ":" + std::to_string(number) + ": unknown step '" + step.command + "'";
      return false;
    }
    if (step.command == "shot" || step.command == "look") {
      // `shot` and `look` take no ID, so the whole rest of the line, spaces included, is the file
      // name, and `id` stays 0.
      std::getline(words >> std::ws, step.argument);
    } else if (!(words >> step.id)) {
      reason = path + ":" + std::to_string(number) + ": '" + step.command + "' needs a number";
      return false;
    } else {
      // For `text 1003 hello world`, `id` is 1003 and `argument` is "hello world" with its inner
      // space kept.
      std::getline(words >> std::ws, step.argument);
    }
    // Steps are appended, so anything already in `steps` stays ahead of them.
    steps.push_back(step);
  }
  return true;
}

void startDriving(std::vector<ScriptStep> steps) {
  driver.steps = std::move(steps);
  driver.next = 0;
  // The hook and the timer both belong to the calling thread. The timer callback runs only while
  // this thread dispatches messages, for example inside a plug-in's modal dialog loop.
  driver.hook = SetWindowsHookExA(WH_CBT, watchWindows, nullptr, GetCurrentThreadId());
  driver.timer = SetTimer(nullptr, 0, tickMilliseconds, tick);
}

void stopDriving() {
  // Both handles are reset afterwards, so a second call does nothing.
  if (driver.timer != 0) KillTimer(nullptr, driver.timer);
  if (driver.hook != nullptr) UnhookWindowsHookEx(driver.hook);
  driver.timer = 0;
  driver.hook = nullptr;
}

int unfinishedSteps() { return static_cast<int>(driver.steps.size() - driver.next); }

}  // namespace tessary::winhost
