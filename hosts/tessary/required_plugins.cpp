// The plug-ins a command works with, shared with the Python module.
#include "hosts/common/plugin_library.h"
#include "hosts/tessary/commands.h"

namespace tessary::cli {

std::vector<std::string> requirePlugins() {
  std::vector<std::string> names = host::availablePlugins();
  if (names.empty()) {
    std::string searched;
    for (const std::string& directory : host::pluginDirectories()) searched += (searched.empty() ? "" : ", ") + directory;
    throw usageError("no effects found (searched " + searched + "; set TESSARY_PLUGIN_PATH)");
  }
  return names;
}

}  // namespace tessary::cli
