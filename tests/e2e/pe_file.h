// A Windows DLL read as a PE file without running it: the machine it is
// built for, the names it exports and its resources.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace tessary::e2e {

constexpr std::uint16_t machineI386 = 0x014C, machineAmd64 = 0x8664;

struct PeFile {
  std::uint16_t machine = 0;
  std::string moduleName;         // the name the export directory gives itself
  std::set<std::string> exports;  // exported names
  // Resources by type and numeric name, first language; a named type is
  // keyed by its name ("PIMI"), a numeric one by "#" and its number.
  std::map<std::pair<std::string, int>, std::string> resources;
  // Resources with a name of text ("QM_LOGO"), by type and name, first language.
  std::map<std::pair<std::string, std::string>, std::string> namedResources;
  std::map<int, std::string> strings;  // the string table, non-empty strings only, as 8-bit text
};

// The file's contents, or nothing with the reason in `error` when it is not
// a well-formed PE file (every offset and count is checked against the file).
std::optional<PeFile> readPeFile(const std::string& bytes, std::string& error);

}  // namespace tessary::e2e
