// DoParameters: the Effect Settings dialog (400). It shows the live values
// in up to three sliders (or two sliders and a list), keeps the saved
// settings of this plug-in in list 402, and on Apply stores the live values
// in the parameter block.
#include <windows.h>

#include <string>

#include "core/errors.h"
#include "core/framework.h"
#include "core/parameters.h"
#include "platform/platform.h"
#include "ui/confirmation_text.h"
#include "ui/dialog_ids.h"
#include "ui/plugin_settings.h"
#include "ui/settings_buttons.h"
#include "ui/string_list.h"
#include "ui/win32/about_hooks.h"
#include "ui/win32/dialog_controls.h"
#include "ui/win32/dialog_procedures.h"
#include "ui/win32/help.h"
#include "ui/win32/preview_hooks.h"
#include "ui/win32/save_settings_dialog.h"
#include "ui/win32/texture_controls_hook.h"

namespace tessary::ui {
namespace {

// Holds one run's dialog state. initialise replaces it with a fresh value at each WM_INITDIALOG.
// `buttons` starts without a preview area and is rebuilt once previewAreaExists() is known.
struct DialogState {
  SettingsButtons buttons{false};
  // Set only after openPluginSettings returned 0 and list 402 was filled, so closeDialog closes
  // the plug-in settings only when they were opened.
  bool settingsOpened = false;
  HelpLink help;
  HBITMAP logo = nullptr, banner = nullptr;  // drawn into 442 and 443 on every paint
};

// File-scope, so only one Effect Settings dialog can use it at a time.
DialogState state;

const EffectConstants& constants() { return framework.effect->constants; }

// Row indexes a three-entry array, so callers must keep it to 0, 1 or 2. Row 1 is sliderValue2,
// which also holds the list's selected index when the effect has a list.
std::int16_t* sliderValue(int row) {
  std::int16_t* values[3] = {&live.sliderValue1, &live.sliderValue2, &live.sliderValue3};
  return values[row];
}

// Only the second row can be a list. setUpControls removes the list when fewer than two rows are
// used, so this is true only where the list is shown.
bool isListRow(int row) { return row == 1 && constants().hasList; }

// Puts the live values into the sliders, their labels and list 426.
void showLiveValues(HWND dialog) {
  // For the list row the value is the line index itself: a sliderValue2 of 3 selects the fourth
  // line of list 426. Every other row moves its slider with a redraw and rewrites its value label.
  for (int row = 0; row < constants().sliderCount; ++row) {
    if (isListRow(row)) {
      SendDlgItemMessageA(dialog, controlList, CB_SETCURSEL, static_cast<WPARAM>(live.sliderValue2), 0);
      continue;
    }
    SetScrollPos(GetDlgItem(dialog, firstSlider + row), SB_CTL, *sliderValue(row), TRUE);
    setNumber(dialog, firstValueLabel + row, *sliderValue(row));
  }
}

// Shows the enabling of Save, Remove and Preview; a focused button that is
// disabled hands the focus, and the default, to Apply.
void showButtons(HWND dialog) {
  // Focus moves before any button is disabled, so the focus is never left on a button that
  // EnableWindow is about to turn off.
  const ButtonStates& states = state.buttons.states();
  const int focused = GetDlgCtrlID(GetFocus());
  const int focus = focusAfter(focused, states);
  // When focusAfter picks a different control, Apply becomes the default button and takes the
  // focus; WM_NEXTDLGCTL with TRUE treats wParam as the window handle.
  if (focus != focused) {
    SendMessageA(dialog, DM_SETDEFID, applyButton, 0);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, applyButton)), TRUE);
  }
  EnableWindow(GetDlgItem(dialog, saveButton), states.save);
  EnableWindow(GetDlgItem(dialog, removeButton), states.remove);
  EnableWindow(GetDlgItem(dialog, previewButton), states.preview);
}

// Tells the button rules which name list 402 now selects.
void noteSelection(HWND dialog) {
  // With no selection in list 402 the button rules get null; the defaults name is always passed
  // alongside.
  std::string name;
  const bool selected = selectedText(dialog, savedSettingsList, name);
  state.buttons.selectionChanged(selected ? name.c_str() : nullptr, defaultsSettingName());
}

void listSavedNames(HWND dialog) {
  SendDlgItemMessageA(dialog, savedSettingsList, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : pluginSettings().block().names()) {
    SendDlgItemMessageA(dialog, savedSettingsList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

// Selects the line that findExactLine reports for `name`.
void selectName(HWND dialog, const std::string& name) {
  SendDlgItemMessageA(dialog, savedSettingsList, CB_SETCURSEL,
                      static_cast<WPARAM>(findExactLine(dialog, savedSettingsList, name)), 0);
}

// The closing steps of every end, Apply, Cancel or a failed start.
void closeDialog(HWND dialog, int code) {
  // A drag in progress is stopped first, which releases the mouse capture the reduced view holds.
  endPreviewDialog();
  for (HBITMAP* bitmap : {&state.logo, &state.banner}) {
    // The handles are nulled so that a paint still arriving, or a second close, skips them.
    if (*bitmap != nullptr) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
  // Checked so that a failed openPluginSettings, which ends the dialog before this flag is set,
  // does not close settings it never opened.
  if (state.settingsOpened) {
    closePluginSettings();
    SendDlgItemMessageA(dialog, savedSettingsList, CB_RESETCONTENT, 0, 0);
    state.settingsOpened = false;
  }
  closeHelp(state.help, dialog);
  // The code becomes DialogBoxParamA's result: 0 for Apply, 1 for Cancel, otherwise the error that
  // ended the start.
  EndDialog(dialog, code);
}

// The label, range, position and value label of each slider shown; the rows
// the effect does not use are removed.
bool setUpControls(HWND dialog) {
  // With a count of 1, rows 1 and 2 lose their label, slider and value label. Row 0 takes label
  // string 202, and row 2 would take 204.
  const int count = constants().sliderCount;
  for (int row = 0; row < 3; ++row) {
    if (row >= count) {
      removeControl(dialog, firstSliderLabel + row);
      removeControl(dialog, firstSlider + row);
      removeControl(dialog, firstValueLabel + row);
      continue;
    }
    char label[256];
    // A missing label string returns false, and initialise then ends the dialog with
    // errorResourceMissing.
    if (platform::loadString(202 + row, label, sizeof label) == 0) return false;
    SetDlgItemTextA(dialog, firstSliderLabel + row, label);
    // The list row keeps only its label here; its slider and value label are removed after the
    // loop.
    if (isListRow(row)) continue;
    const SliderRange& range = constants().sliders[row];
    setupScrollBar(dialog, firstSlider + row, range.minimum, range.maximum, *sliderValue(row));
    setNumber(dialog, firstValueLabel + row, *sliderValue(row));
  }
  // When the effect has no list, or the list row was already removed because fewer than two rows
  // are used, list 426 is removed.
  if (!constants().hasList || count < 2) {
    removeControl(dialog, controlList);
    return true;
  }
  removeControl(dialog, firstSlider + 1);
  removeControl(dialog, firstValueLabel + 1);
  // Fails when the list strings from controlListFirstString cannot be loaded; the selection is
  // then set from sliderValue2 as an index.
  if (!fillListFromStrings(dialog, controlList, controlListFirstString)) return false;
  SendDlgItemMessageA(dialog, controlList, CB_SETCURSEL, static_cast<WPARAM>(live.sliderValue2), 0);
  return true;
}

// The live values are loaded before the state reset, which does not touch them. Each failing step
// ends the dialog through closeDialog with that step's code.
void initialise(HWND dialog) {
  centreOnScreen(dialog);
  if (EffectParameters* parameters = currentParameters()) loadLiveValues(*parameters);
  state = DialogState{};
  const int opened = openPluginSettings();
  if (opened != 0) {
    closeDialog(dialog, opened);
    return;
  }
  listSavedNames(dialog);
  SendDlgItemMessageA(dialog, savedSettingsList, CB_SETCURSEL, 0, 0);
  state.settingsOpened = true;
  // Opened after the settings, so its failure also closes the settings through closeDialog.
  const int preview = beginPreviewDialog(dialog);
  if (preview != 0) {
    closeDialog(dialog, preview);
    return;
  }
  char name[256];
  // String 201 is the effect's name; without it the dialog ends as if a resource were missing.
  const bool named = platform::loadString(201, name, sizeof name) > 0;
  if (named) SetDlgItemTextA(dialog, effectNameLabel, name);
  if (!named || !setUpControls(dialog)) {
    closeDialog(dialog, errorResourceMissing);
    return;
  }
  sizeControl(dialog, smallLogoControl, 36, 34);
  sizeControl(dialog, smallBannerControl, 180, 25);
  state.logo = loadLogo(smallLogoBitmap);
  state.banner = loadLogo(smallBannerBitmap);
  const settings::SettingsBlock& block = pluginSettings().block();
  const int match = block.matching(live);
  if (match >= 0) selectName(dialog, block.name(match));
  // Rebuilt here because the button rules need to know whether a preview area exists.
  state.buttons = SettingsButtons(previewAreaExists());
  noteSelection(dialog);
  showButtons(dialog);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // This comes last because it sets up the views' geometry and paints them at once.
  paintPreviewViews(dialog);
}

// The logos are drawn onto the dialog's background, ANDed with it.
void paint(HWND dialog) {
  // The empty BeginPaint/EndPaint pair validates the update region so WM_PAINT does not repeat.
  // The logos are then drawn outside that pair.
  PAINTSTRUCT painting;
  BeginPaint(dialog, &painting);
  EndPaint(dialog, &painting);
  paintLogo(dialog, smallLogoControl, state.logo);
  paintLogo(dialog, smallBannerControl, state.banner);
}

void sliderMoved(HWND dialog, HWND bar, WPARAM wParam) {
  // A bar whose id lies outside the used rows, or the list row, is ignored. With two rows, a bar
  // at firstSlider + 2 gives row 2 and is skipped.
  const int row = GetDlgCtrlID(bar) - firstSlider;
  if (row < 0 || row >= constants().sliderCount || isListRow(row)) return;
  const SliderRange& range = constants().sliders[row];
  std::int16_t& value = *sliderValue(row);
  const int moved = scrolledValue(scrollRequestOf(wParam), value, thumbOf(wParam), range.minimum, range.maximum);
  // The bar is repositioned only when the computed value differs from the stored one. The value,
  // its label and the button rules are updated in every case.
  if (moved != value) SetScrollPos(bar, SB_CTL, moved, TRUE);
  value = static_cast<std::int16_t>(moved);
  setNumber(dialog, firstValueLabel + row, moved);
  state.buttons.valuesChanged();
  showButtons(dialog);
}

void loadSavedEntry(HWND dialog) {
  std::string name;
  if (!selectedText(dialog, savedSettingsList, name)) return;
  const settings::SettingsBlock& block = pluginSettings().block();
  // A name missing from the block gives -1 and leaves the live values as they were, yet the
  // controls and buttons are still refreshed.
  const int slot = block.find(name);
  if (slot >= 0) block.load(slot, live);
  showLiveValues(dialog);
  noteSelection(dialog);
  state.buttons.entryLoaded();
  showButtons(dialog);
}

void save(HWND dialog) {
  std::string name;
  // Without a selected name nothing is saved and errorSettingsFileUpdate is shown.
  const int problem = selectedText(dialog, savedSettingsList, name) ? pluginSettings().save(name, live)
                                                                     : int{errorSettingsFileUpdate};
  if (problem != 0) showError(problem);
  // The button rules hear of a stored entry even when saving failed.
  state.buttons.entryStored();
  showButtons(dialog);
}

void saveAs(HWND dialog) {
  const settings::SettingsBlock& block = pluginSettings().block();
  // A full block is reported before the name dialog opens.
  if (block.isFull()) {
    showError(errorSettingsFull);
    return;
  }
  SaveSettingsRequest request;
  request.listedNames = block.names();
  request.defaultsName = defaultsSettingName();
  const int answer = runSaveSettings(dialog, request);
  // -1 means the name dialog failed. 0 means a name was given. Any other answer saves nothing.
  if (answer == -1) showError(errorDialog);
  // A non-negative result from saveAs means success; the list is then refilled with the new name
  // selected.
  if (answer == 0 && pluginSettings().saveAs(request.name, live) >= 0) {
    listSavedNames(dialog);
    selectName(dialog, request.name);
    noteSelection(dialog);
  }
  state.buttons.entryStored();
  showButtons(dialog);
}

void remove(HWND dialog) {
  std::string name, question;
  if (!selectedText(dialog, savedSettingsList, name)) return;
  // The question is built from removeQuestion and the selected name; when it cannot be built, the
  // error is shown and nothing is removed.
  if (!confirmationText(removeQuestion, name, question)) {
    showError(errorResourceMissing);
    return;
  }
  if (!askYesNo(dialog, question)) return;
  pluginSettings().remove(name);
  listSavedNames(dialog);
  // A wParam of -1 clears the selection, so the button rules then see no selected name.
  SendDlgItemMessageA(dialog, savedSettingsList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  noteSelection(dialog);
  showButtons(dialog);
}

void apply(HWND dialog) {
  // Without a parameter block the dialog still closes with 0; the live values are just not stored.
  if (EffectParameters* parameters = currentParameters()) storeLiveValues(*parameters);
  closeDialog(dialog, 0);
}

// True marks the id as handled. Other ids return false, which the dialog procedure passes on as
// FALSE.
bool command(HWND dialog, int id, int notification) {
  switch (id) {
    case applyButton: apply(dialog); return true;
    case cancelButton: closeDialog(dialog, 1); return true;
    case saveButton: save(dialog); return true;
    case saveAsButton: saveAs(dialog); return true;
    case removeButton: remove(dialog); return true;
    case helpButton: openHelp(state.help, dialog, effectHelpTopic()); return true;
    case previewButton:
      // Preview is re-enabled for the rules only when a run succeeded.
      if (previewAreaExists() && runPreviewFromButton(dialog)) {
        state.buttons.previewDone();
        showButtons(dialog);
      }
      return true;
    case controlList:
      if (notification == CBN_SELCHANGE) {
        // The list's selected index becomes the second row's value.
        live.sliderValue2 = static_cast<std::int16_t>(SendDlgItemMessageA(dialog, controlList, CB_GETCURSEL, 0, 0));
        state.buttons.valuesChanged();
        showButtons(dialog);
      }
      return true;
    case reducedView:
      // The reduced view sends this after a drag of its marker ends.
      if (notification == regionMovedNotification) {
        state.buttons.dragEnded();
        showButtons(dialog);
      }
      return true;
    case savedSettingsList:
      if (notification == CBN_SELCHANGE) loadSavedEntry(dialog);
      return true;
    case textureControlsButton:
      // 0 from the texture controls dialog counts as a change of values.
      if (runTextureControls(dialog) == 0) {
        state.buttons.valuesChanged();
        showButtons(dialog);
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

}  // namespace tessary::ui

// WM_INITDIALOG returns TRUE so that the system gives the default control the focus.
INT_PTR CALLBACK tessary::ui::effectSettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace tessary::ui;
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog);
      return TRUE;
    case WM_HSCROLL:
      sliderMoved(dialog, reinterpret_cast<HWND>(lParam), wParam);
      return TRUE;
    case WM_COMMAND:
      return command(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_PAINT:
      paint(dialog);
      return TRUE;
    case WM_QUERYNEWPALETTE:
      // false realises the palette as the foreground palette; the dialog repaints when any colour
      // changed.
      if (realizePreviewPalette(dialog, false)) InvalidateRect(dialog, nullptr, TRUE);
      return TRUE;
    case WM_PALETTECHANGED:
      // wParam names the window that changed the palette. A change made by this dialog is skipped,
      // so realising does not repaint in a loop.
      if (reinterpret_cast<HWND>(wParam) != dialog && realizePreviewPalette(dialog, true)) {
        InvalidateRect(dialog, nullptr, TRUE);
      }
      return TRUE;
    default:
      return FALSE;
  }
}
