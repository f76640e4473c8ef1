// The command line's help texts: the whole usage, and each command's own.
#pragma once

#include <string>

namespace tessary::cli {

// The help of `command` ("" for the whole usage), or null when there is no
// such command.
const char* usageOf(const std::string& command);

}  // namespace tessary::cli
