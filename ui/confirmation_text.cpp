/*
 * Loads a question string and puts a setting's name where its first "%s" stands.
 */
#include "ui/confirmation_text.h"

#include "platform/platform.h"

namespace tessary {

bool confirmationText(ConfirmationString id, std::string_view name, std::string& text) {
  char pattern[256];
  if (platform::loadString(id, pattern, sizeof pattern) == 0) return false;
  text = pattern;
  const std::size_t mark = text.find("%s");
  // Later "%s" marks stay as written.
  if (mark != std::string::npos) text.replace(mark, 2, name);
  return true;
}

}  // namespace tessary
