// The commands of the tessary command line. Each returns the exit status or
// throws a Failure.
#pragma once

#include <string>
#include <vector>

#include "hosts/tessary/failure.h"

namespace tessary::cli {

ExitStatus listEffects(const std::vector<std::string>& arguments);
ExitStatus applyEffect(const std::vector<std::string>& arguments);
ExitStatus runDemo(const std::vector<std::string>& arguments);
ExitStatus storedSettings(const std::vector<std::string>& arguments);

// The names of every plug-in found; throws a usage Failure when there is none.
std::vector<std::string> requirePlugins();


}  // namespace tessary::cli
