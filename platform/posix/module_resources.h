// The string table and raw resources of a native plug-in library, generated
// at build time from the same .rc files the Windows build compiles.
#pragma once

#include <cstdint>

namespace tessary::platform {

struct ModuleString {
  unsigned id;
  const char* text;
};

struct ModuleResource {
  const char* type;
  unsigned id;
  const std::uint8_t* data;
  std::uint32_t size;
};

// Defined once per linked module by the generated resource table.
extern const ModuleString moduleStrings[];
extern const unsigned moduleStringCount;
extern const ModuleResource moduleResources[];
extern const unsigned moduleResourceCount;

}  // namespace tessary::platform
