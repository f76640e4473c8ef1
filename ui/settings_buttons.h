// When the Effect Settings dialog's Save, Remove and Preview buttons are
// enabled, and where the focus goes when the focused one is disabled.
#pragma once

#include <string_view>

namespace tessary {

struct ButtonStates {
  bool save = true, remove = true, preview = true;
};

class SettingsButtons {
 public:
  // The buttons as the dialog is created: all enabled, Preview only with a
  // preview area.
  explicit SettingsButtons(bool previewAvailable);

  // The selection of the saved-settings list (null: nothing selected). Save
  // and Remove are disabled, and stay so, while the selection is "Defaults"
  // (`defaultsName`, in any case) or nothing.
  void selectionChanged(const char* name, std::string_view defaultsName);
  // A slider, the control list or the texture controls changed the values.
  void valuesChanged();
  // A saved entry's values were loaded into the controls.
  void entryLoaded();
  // After Save and Save As, the latter also when cancelled or failed.
  void entryStored();
  void previewDone();
  void dragEnded();

  const ButtonStates& states() const { return states_; }

 private:
  void enableSave(bool enable) { states_.save = enable && editable_; }
  void enableRemove(bool enable) { states_.remove = enable && editable_; }
  void enablePreview(bool enable) { states_.preview = enable && previewAvailable_; }

  bool previewAvailable_;
  bool editable_ = true;
  ButtonStates states_;
};

// The control that holds the focus once the buttons show `states`: Apply
// when the focused control is a button they disable, else `focused`.
int focusAfter(int focused, const ButtonStates& states);

}  // namespace tessary
