#include "ui/settings_buttons.h"

#include <cctype>

#include "ui/dialog_ids.h"

namespace tessary {
namespace {

bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

}  // namespace

SettingsButtons::SettingsButtons(bool previewAvailable) : previewAvailable_(previewAvailable) {
  states_.preview = previewAvailable;
}

void SettingsButtons::selectionChanged(const char* name, const char* defaultsName) {
  editable_ = name != nullptr && !sameIgnoringCase(name, defaultsName);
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
