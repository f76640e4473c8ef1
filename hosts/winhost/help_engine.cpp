/*
 * Reads which topic the platform's help engine is showing by finding its main window by class and
 * pulling the first line of its topic text control. All waits poll in 100 ms steps and count only
 * the time slept. `runHelpCommand` uses these helpers for the `winhost help` subcommands: it opens
 * topics through WinHelpA, waits for each new title and finally asks help to quit and waits for
 * its window to go.
 */
#include "hosts/winhost/help_engine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessary::winhost {
namespace {

constexpr const char* kHelpWindowClass = "MS_WINHELP";
constexpr int kTopicTextControl = 0x701;  // the engine's rich-text view
constexpr int kStep = 100;

// The topic text of the help engine's main window, or empty.
std::string topicText() {
  HWND window = FindWindowA(kHelpWindowClass, nullptr);
  if (window == nullptr || !IsWindowVisible(window)) return "";
  HWND text = GetDlgItem(window, kTopicTextControl);
  if (text == nullptr) return "";
  char buffer[8192] = {};
  DWORD_PTR copied = 0;
  // A timed send with SMTO_ABORTIFHUNG means a hung help window costs at most two seconds and
  // yields empty text instead of blocking the host.
  if (!SendMessageTimeoutA(text, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                           &copied))
    return "";
  // `copied` holds WM_GETTEXT's result, the number of characters copied, so only the text itself
  // is kept.
  return std::string(buffer, static_cast<std::size_t>(copied));
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

std::string helpTopicTitle(int milliseconds) {
  // The check runs at least once, even for 0 ms. With 250 ms it runs at 0, 100, 200 and 300 and
  // then returns whatever it has.
  for (int waited = 0;; waited += kStep) {
    std::string line = firstLine(topicText());
    if (!line.empty() || waited >= milliseconds) return line;
    Sleep(kStep);
  }
}

bool helpClosed(int milliseconds) {
  for (int waited = 0;; waited += kStep) {
    if (FindWindowA(kHelpWindowClass, nullptr) == nullptr) return true;
    if (waited >= milliseconds) return false;
    Sleep(kStep);
  }
}

int runHelpCommand(int argc, char** argv) {
  if (argc == 1 && std::strcmp(argv[0], "window") == 0) {
    // A help window that closes within ten seconds reports "none". Only one that stays open is
    // asked for its title, with up to five seconds to show one.
    std::string title = helpClosed(10000) ? "" : helpTopicTitle(5000);
    std::printf("help: %s\n", title.empty() ? "none" : title.c_str());
    return 0;
  }
  // `argv` starts after "help", so `show` needs a file and at least one topic. Status 2 is the
  // host's usage exit.
  if (argc < 3 || std::strcmp(argv[0], "show") != 0) return 2;
  // WinHelpA needs an owner window, so a hidden static window serves as owner and is destroyed at
  // the end.
  HWND owner = CreateWindowA("STATIC", "winhost", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const char* file = argv[1];
  for (int i = 2; i < argc; ++i) {
    // A topic that is not a number parses as 0.
    const unsigned long topic = std::strtoul(argv[i], nullptr, 10);
    // A new topic replaces the old one's text: wait for a title that differs.
    const std::string before = firstLine(topicText());
    if (!WinHelpA(owner, file, HELP_CONTEXT, topic)) {
      std::printf("topic %lu: failed\n", topic);
      continue;
    }
    std::string title;
    for (int waited = 0; waited < 10000; waited += kStep) {
      title = helpTopicTitle(0);
      // When a topic has the same title as the previous one, this loop runs its full ten seconds
      // and then prints that title anyway.
      if (!title.empty() && title != before) break;
      Sleep(kStep);
    }
    std::printf("topic %lu: %s\n", topic, title.empty() ? "none" : title.c_str());
  }
  WinHelpA(owner, file, HELP_QUIT, 0);
  std::printf("help: %s\n", helpClosed(10000) ? "closed" : "still open");
  DestroyWindow(owner);
  return 0;
}

}  // namespace tessary::winhost
