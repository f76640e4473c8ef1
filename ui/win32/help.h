// Help for the dialogs' Help buttons through the platform's help engine.
// A dialog keeps one HelpLink, opens it on its Help button with its topic
// (effectHelpTopic() or kTextureControlsHelpTopic) and closes it when it ends.
#pragma once

#include <windows.h>

#include "ui/help.h"

namespace tessary::ui {

// Shows `topic` for `dialog`; on failure the user has been told (302, 313).
bool openHelp(HelpLink& link, HWND dialog, unsigned topic);
// Tells the help engine to quit for `dialog` if help was opened from it.
void closeHelp(HelpLink& link, HWND dialog);

}  // namespace tessary::ui
