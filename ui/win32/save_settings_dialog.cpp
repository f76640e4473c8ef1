// DoSettings: a name is accepted only when it is not the defaults' name in
// any case and not made of spaces; replacing a listed name is confirmed.
#include "ui/win32/save_settings_dialog.h"

#include <algorithm>

#include "core/errors.h"
#include "platform/win32/module_instance.h"
#include "ui/confirmation_text.h"
#include "ui/dialog_ids.h"
#include "ui/settings_block.h"
#include "ui/win32/dialog_controls.h"
#include "ui/win32/dialog_procedures.h"

namespace tessary::ui {
namespace {

// Focuses the name field and selects all its text (0 to -1), so a rejected name can be retyped at
// once.
void refocusName(HWND dialog) {
  HWND field = GetDlgItem(dialog, settingNameField);
  SetFocus(field);
  SendMessageA(field, EM_SETSEL, 0, -1);
}

// Save: true when the dialog may end with the name typed.
bool acceptName(HWND dialog, const SaveSettingsRequest& request, const std::string& name) {
  // A read-only defaults clash is reported before any replace question, so typing the defaults'
  // name never asks to overwrite it.
  const int problem = settings::settingNameProblem(name, request.defaultsName);
  if (problem == errorDefaultsReadOnly) {
    showError(problem);
    return false;
  }
  const auto& listed = request.listedNames;
  // The match is exact and case-sensitive; only a name already listed triggers the replace
  // question.
  if (std::find(listed.begin(), listed.end(), name) != listed.end()) {
    std::string question;
    // When the question text cannot be built, the save is refused instead of replacing unasked.
    if (!confirmationText(replaceQuestion, name, question)) {
      showError(errorResourceMissing);
      return false;
    }
    // Answering No keeps the dialog open; the caller refocuses the field.
    if (!askYesNo(dialog, question)) return false;
  }
  // Other problems are reported only after any replace question has been answered Yes.
  if (problem != 0) {
    showError(problem);
    return false;
  }
  return true;
}

}  // namespace

int runSaveSettings(HWND owner, SaveSettingsRequest& request) {
  return static_cast<int>(DialogBoxParamA(platform::moduleInstance(), MAKEINTRESOURCEA(saveSettingsDialog), owner,
                                          DoSettings, reinterpret_cast<LPARAM>(&request)));
}

}  // namespace tessary::ui

INT_PTR CALLBACK tessary::ui::saveSettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace tessary;
  using namespace tessary::ui;
  // Before WM_INITDIALOG stores it this reads 0, so request is dereferenced only in the OK branch.
  auto* request = reinterpret_cast<SaveSettingsRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      centreOnScreen(dialog);
      EnableWindow(GetDlgItem(dialog, okButton), FALSE);
      SendDlgItemMessageA(dialog, settingNameField, EM_LIMITTEXT, settings::nameLimit, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case settingNameField:
          if (HIWORD(wParam) == EN_CHANGE) {
            // OK is enabled only while the field is non-empty, so an empty name never reaches
            // acceptName.
            EnableWindow(GetDlgItem(dialog, okButton), GetWindowTextLengthA(GetDlgItem(dialog, settingNameField)) > 0);
          }
          return TRUE;
        case okButton: {
          // The copy is cut to the buffer size and null-terminated, so a longer text is truncated.
          GetDlgItemTextA(dialog, settingNameField, request->name, sizeof request->name);
          if (acceptName(dialog, *request, request->name)) {
            EndDialog(dialog, 0);
          } else {
            refocusName(dialog);
          }
          return TRUE;
        }
        case cancelButton:
          EndDialog(dialog, 1);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
