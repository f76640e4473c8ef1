/*
 * Turns an error code into a message box: it looks up the string id and icon, loads the text into
 * one static buffer and shows it.
 */
#include "core/errors.h"

#include "core/error_messages.h"
#include "platform/platform.h"

namespace tessary {
namespace {

char messageText[256];

}  // namespace

int showError(int code) {
  const ErrorMessage* message = errorMessageOf(code);
  if (message == nullptr) return code;
  messageText[0] = '\0';
  platform::loadString(message->stringId, messageText, sizeof messageText);
  return platform::showMessageBox(messageText, message->icon);
}

}  // namespace tessary
