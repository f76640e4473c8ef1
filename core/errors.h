// Error codes and the one place that turns a code into a message box.
#pragma once

#include <cstdint>

namespace tessary {

// Internal 16-bit codes; -108 (resultOutOfMemory) is a code too.
enum ErrorCode : std::int16_t {
  errorCancel = 1,
  errorBadData = 2,
  errorTooSmall = 3,
  errorResourceMissing = 4,
  errorSettingsFileAccess = 5,
  errorSettingsFileUpdate = 6,
  errorSettingsFull = 7,
  errorDialog = 8,
  errorDefaultsReadOnly = 9,
  errorInformationBox = 10,
  errorGreyColourBalance = 11,
  errorHelp = 12,
  errorImageDisplay = 15,
  errorInUse = 16,
  errorLanguageFiles = 17,
  errorEqualColours = 18,
  errorTextureOpen = 19,
  errorTextureRead = 20,
  errorSettingsFileVersion = 21,
  errorMemory = 22,
  errorInvalidNumber = 23,
  errorTooManyPoints = 24,
  errorSettingName = 25,
};

// Shows the message for `code` and returns the message box's answer, or the
// code itself when the code has no message (0, 1, 13, 14 ...).
int showError(int code);

}  // namespace tessary
