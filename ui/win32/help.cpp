/*
 * Binds HelpLink to WinHelp: a topic opens by context number, and closing sends HELP_QUIT for the
 * dialog's window with the path HelpLink supplies.
 */
#include "ui/win32/help.h"

namespace tessary::ui {
namespace {

bool showTopic(void* window, const char* path, unsigned topic) {
  return WinHelpA(static_cast<HWND>(window), path, HELP_CONTEXT, topic) != FALSE;
}

void quitHelp(void* window, const char* path) { WinHelpA(static_cast<HWND>(window), path, HELP_QUIT, 0); }

constexpr HelpEngine kWinHelp{showTopic, quitHelp};

}  // namespace

bool openHelp(HelpLink& link, HWND dialog, unsigned topic) { return link.open(kWinHelp, dialog, topic); }

void closeHelp(HelpLink& link, HWND dialog) { link.close(kWinHelp, dialog); }

}  // namespace tessary::ui
