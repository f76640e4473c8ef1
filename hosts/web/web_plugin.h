// What the page's host keeps for the one plug-in linked into the module,
// shared by its calls: the library, the text of the last answer, and a
// run's parameters from the values the page passes.
#pragma once

#include <cstdint>
#include <string>

#include "core/effect_parameters.h"
#include "hosts/common/plugin_library.h"

namespace tessary::web {

host::PluginLibrary& plugin();
// The text a call hands back to the page; it stays valid until the next call.
std::string& answer();
// The plug-in's default parameters with the page's eight values (slider
// 1 ... 3, texture type, scaling, relief, invert, light) and texture path.
EffectParameters parametersOf(const std::int16_t* values, const char* texturePath);

}  // namespace tessary::web
