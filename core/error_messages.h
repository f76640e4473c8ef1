// Which message of the string table each error code shows, and with which
// icon. Hosts that print a plug-in's messages read the same table.
#pragma once

#include <cstdint>

#include "core/errors.h"
#include "core/filter_record.h"
#include "platform/platform.h"

namespace tessary {

// Links an error code to a string-table id and the icon of its message box.
struct ErrorMessage {
  std::int16_t code;
  unsigned stringId;
  platform::MessageIcon icon;
};

// Lookup takes the first match. resultOutOfMemory and errorMemory share string 300. Codes missing
// here, such as errorCancel, 13, 14 or resultStop, show no message.
inline constexpr ErrorMessage kErrorMessages[] = {
    {resultOutOfMemory, 300, platform::MessageIcon::hand},
    {errorBadData, 301, platform::MessageIcon::hand},
    {errorTooSmall, 303, platform::MessageIcon::hand},
    {errorResourceMissing, 302, platform::MessageIcon::hand},
    {errorSettingsFileAccess, 304, platform::MessageIcon::hand},
    {errorSettingsFileUpdate, 306, platform::MessageIcon::exclamation},
    {errorSettingsFull, 307, platform::MessageIcon::exclamation},
    {errorDialog, 305, platform::MessageIcon::hand},
    {errorDefaultsReadOnly, 308, platform::MessageIcon::exclamation},
    {errorInformationBox, 311, platform::MessageIcon::exclamation},
    {errorGreyColourBalance, 312, platform::MessageIcon::hand},
    {errorHelp, 313, platform::MessageIcon::exclamation},
    {errorImageDisplay, 316, platform::MessageIcon::exclamation},
    {errorInUse, 317, platform::MessageIcon::hand},
    {errorLanguageFiles, 318, platform::MessageIcon::hand},
    {errorEqualColours, 319, platform::MessageIcon::hand},
    {errorTextureOpen, 320, platform::MessageIcon::exclamation},
    {errorTextureRead, 321, platform::MessageIcon::exclamation},
    {errorSettingsFileVersion, 322, platform::MessageIcon::hand},
    {errorMemory, 300, platform::MessageIcon::hand},
    {errorInvalidNumber, 323, platform::MessageIcon::exclamation},
    {errorTooManyPoints, 324, platform::MessageIcon::exclamation},
    {errorSettingName, 325, platform::MessageIcon::exclamation},
};

// The message of `code`, or null when the code shows none (0, 1, 13 ...).
constexpr const ErrorMessage* errorMessageOf(int code) {
  // A linear search over the 23 entries; it is constexpr, so a constant code can be looked up at
  // compile time.
  for (const ErrorMessage& message : kErrorMessages) {
    if (message.code == code) return &message;
  }
  return nullptr;
}

}  // namespace tessary
