#include "ui/string_list.h"

#include <cstring>

#include "platform/platform.h"

namespace tessary {

bool loadStringList(unsigned firstId, std::vector<std::string>& entries) {
  entries.clear();
  // The list ends at a string id below 65536, the last a string table holds.
  for (unsigned id = firstId; id < 65536; ++id) {
    char text[256];
    if (platform::loadString(id, text, sizeof text) == 0) return false;
    if (std::strcmp(text, "0") == 0) return true;
    entries.emplace_back(text);
  }
  return false;
}

}  // namespace tessary
