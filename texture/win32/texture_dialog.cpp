// TextureDialogProc: the dialog changes copies of the live texture values
// and hands them back on OK; Cancel forgets them, a chosen file included.
#include "texture/win32/texture_dialog.h"

#include <windows.h>

#include <optional>

#include "core/errors.h"
#include "core/framework.h"
#include "platform/win32/module_instance.h"
#include "texture/texture_file_choice.h"
#include "ui/dialog_ids.h"
#include "ui/string_list.h"
#include "ui/texture_controls.h"
#include "ui/win32/dialog_controls.h"
#include "ui/win32/dialog_procedures.h"
#include "ui/win32/help.h"
#include "ui/win32/texture_controls_hook.h"

namespace tessary {
namespace {

// Holds the editable copies of live.texture from WM_INITDIALOG until OK or Cancel.
std::optional<TextureControls> controls;  // while the dialog is open
ui::HelpLink help;

int showTextureControls(HWND owner) {
  // Returns EndDialog's value: 0 for OK, 1 for Cancel, or errorResourceMissing when the type list
  // cannot be filled.
  return static_cast<int>(DialogBoxParamA(platform::moduleInstance(), MAKEINTRESOURCEA(textureControlsDialog), owner,
                                          TextureDialogProc, 0));
}

void setUpBar(HWND dialog, int barId, int labelId, int value) {
  const ScrollRange range = textureBarRange(barId);
  ui::setupScrollBar(dialog, barId, range.minimum, range.maximum, value);
  ui::setNumber(dialog, labelId, value);
}

void initialise(HWND dialog) {
  ui::centreOnScreen(dialog);
  // The copies are taken before any control is set, since every setup step reads from them.
  controls.emplace(live.texture);
  help = ui::HelpLink{};
  if (!ui::fillListFromStrings(dialog, textureTypeList, controlListFirstString)) {
    showError(errorResourceMissing);
    // The dialog ends before any control is given a value.
    EndDialog(dialog, errorResourceMissing);
    return;
  }
  const TextureSettings& copies = controls->copies();
  SendDlgItemMessageA(dialog, textureTypeList, CB_SETCURSEL, static_cast<WPARAM>(copies.type), 0);
  setUpBar(dialog, scalingBar, scalingLabel, copies.scaling);
  setUpBar(dialog, reliefBar, reliefLabel, copies.relief);
  // lightPosition 0 to 7 picks one of the eight radio buttons.
  CheckRadioButton(dialog, firstLightButton, firstLightButton + 7, firstLightButton + copies.lightPosition);
  CheckDlgButton(dialog, invertBox, copies.invert != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void typeChosen(HWND dialog) {
  const int index = static_cast<int>(SendDlgItemMessageA(dialog, textureTypeList, CB_GETCURSEL, 0, 0));
  // selectType may open the file chooser. The index it returns, which can differ from the one
  // clicked, is put back into the list.
  const int shown = controls->selectType(index, [dialog](char* path) { return chooseTextureFile(dialog, path); });
  SendDlgItemMessageA(dialog, textureTypeList, CB_SETCURSEL, static_cast<WPARAM>(shown), 0);
}

void barMoved(HWND dialog, HWND bar, WPARAM wParam) {
  const int id = GetDlgCtrlID(bar);
  // Scroll messages from controls other than the two bars are ignored.
  if (id != scalingBar && id != reliefBar) return;
  const int value = controls->scroll(id, ui::scrollRequestOf(wParam), ui::thumbOf(wParam));
  SetScrollPos(bar, SB_CTL, value, TRUE);
  ui::setNumber(dialog, id == scalingBar ? scalingLabel : reliefLabel, value);
}

void command(HWND dialog, int id, int notification) {
  if (id == textureTypeList && notification == CBN_SELCHANGE) {
    typeChosen(dialog);
  } else if (id == invertBox && notification == BN_CLICKED) {
    controls->toggleInvert();
  } else if (id >= firstLightButton && id < firstLightButton + 8 && notification == BN_CLICKED) {
    controls->selectLight(id);
  } else if (id == textureHelpButton) {
    ui::openHelp(help, dialog, ui::kTextureControlsHelpTopic);
  } else if (id == okButton || id == cancelButton) {
    // Only OK copies the edits into live.texture; Cancel leaves it untouched.
    if (id == okButton) controls->storeInto(live.texture);
    ui::closeHelp(help, dialog);
    EndDialog(dialog, id == okButton ? 0 : 1);
  }
}

}  // namespace

void installTextureControls() { ui::setTextureControlsDialog(showTextureControls); }

}  // namespace tessary

// Returns TRUE for the messages it handles and FALSE otherwise, so the dialog manager handles the
// rest.
INT_PTR CALLBACK tessary::textureControlsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace tessary;
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog);
      return TRUE;
    case WM_HSCROLL:
      barMoved(dialog, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_COMMAND:
      command(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}
