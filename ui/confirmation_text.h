// The two questions that name a setting: string 103 (remove) and string 104
// (replace), with the setting's name in the place of their "%s".
#pragma once

#include <string>
#include <string_view>

namespace tessary {

enum ConfirmationString : unsigned { removeQuestion = 103, replaceQuestion = 104 };

// The question with `name` inserted, whatever its length; the name is taken
// as plain text, never as a format. False when the string is missing.
bool confirmationText(ConfirmationString id, std::string_view name, std::string& text);

}  // namespace tessary
