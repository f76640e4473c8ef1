// The Save Settings dialog (100), which asks Save As for a new name. The
// Windows build only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tessary::ui {

struct SaveSettingsRequest {
  std::vector<std::string> listedNames;  // the names the Effect Settings dialog lists
  std::string defaultsName;              // string 102
  char name[255] = {};                   // the name typed, when the dialog ends with 0
};

// Runs dialog 100 owned by `owner`: 0 a valid name is in request.name, 1
// cancelled, -1 the dialog could not be shown.
int runSaveSettings(HWND owner, SaveSettingsRequest& request);

}  // namespace tessary::ui
