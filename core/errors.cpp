#include "core/errors.h"

#include "core/filter_record.h"
#include "platform/platform.h"

namespace tessary {
namespace {

struct Message {
  std::int16_t code;
  unsigned stringId;
  platform::MessageIcon icon;
};

using platform::MessageIcon;
constexpr Message kMessages[] = {
    {resultOutOfMemory, 300, MessageIcon::hand},
    {errorBadData, 301, MessageIcon::hand},
    {errorTooSmall, 303, MessageIcon::hand},
    {errorResourceMissing, 302, MessageIcon::hand},
    {errorSettingsFileAccess, 304, MessageIcon::hand},
    {errorSettingsFileUpdate, 306, MessageIcon::exclamation},
    {errorSettingsFull, 307, MessageIcon::exclamation},
    {errorDialog, 305, MessageIcon::hand},
    {errorDefaultsReadOnly, 308, MessageIcon::exclamation},
    {errorInformationBox, 311, MessageIcon::exclamation},
    {errorGreyColourBalance, 312, MessageIcon::hand},
    {errorHelp, 313, MessageIcon::exclamation},
    {errorImageDisplay, 316, MessageIcon::exclamation},
    {errorInUse, 317, MessageIcon::hand},
    {errorLanguageFiles, 318, MessageIcon::hand},
    {errorEqualColours, 319, MessageIcon::hand},
    {errorTextureOpen, 320, MessageIcon::exclamation},
    {errorTextureRead, 321, MessageIcon::exclamation},
    {errorSettingsFileVersion, 322, MessageIcon::hand},
    {errorMemory, 300, MessageIcon::hand},
    {errorInvalidNumber, 323, MessageIcon::exclamation},
    {errorTooManyPoints, 324, MessageIcon::exclamation},
    {errorSettingName, 325, MessageIcon::exclamation},
};

char messageText[256];

}  // namespace

int showError(int code) {
  for (const Message& message : kMessages) {
    if (message.code != code) continue;
    messageText[0] = '\0';
    platform::loadString(message.stringId, messageText, sizeof messageText);
    return platform::showMessageBox(messageText, message.icon);
  }
  return code;
}

}  // namespace tessary
