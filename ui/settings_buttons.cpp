/*
 * Tracks the button states the dialog shows as its events arrive; Save and Remove also depend on
 * whether the selected entry may be edited, Preview on whether a preview area exists.
 */
#include "ui/settings_buttons.h"

#include "ui/dialog_ids.h"
#include "ui/settings_block.h"

namespace tessary {

SettingsButtons::SettingsButtons(bool previewAvailable) : previewAvailable_(previewAvailable) {
  states_.preview = previewAvailable;
}

void SettingsButtons::selectionChanged(const char* name, std::string_view defaultsName) {
  // While the entry is not editable, the enable helpers AND every request with editable_, so no
  // later event re-enables Save or Remove. Moving to an editable entry does not enable them
  // either.
  editable_ = name != nullptr && !settings::isDefaultsName(name, defaultsName);
  if (!editable_) states_.save = states_.remove = false;
}

void SettingsButtons::valuesChanged() {
  enableSave(true);
  enablePreview(true);
}

void SettingsButtons::entryLoaded() {
  enableSave(false);
  enablePreview(true);
  enableRemove(true);
}

void SettingsButtons::entryStored() {
  enableSave(false);
  enableRemove(true);
}

void SettingsButtons::previewDone() { enablePreview(false); }

void SettingsButtons::dragEnded() { enablePreview(true); }

int focusAfter(int focused, const ButtonStates& states) {
  const bool disabled = (focused == saveButton && !states.save) || (focused == removeButton && !states.remove) ||
                        (focused == previewButton && !states.preview);
  return disabled ? applyButton : focused;
}

}  // namespace tessary
