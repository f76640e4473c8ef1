// One GIMP procedure per effect: its name, its parameters as the effect
// describes its controls, and the values a caller passes turned into the
// effect's parameter block.
#pragma once

#include <libgimp/gimp.h>

#include <optional>
#include <string>
#include <vector>

#include "core/effect_parameters.h"
#include "hosts/common/plugin_library.h"

namespace tessary::gimp {

// "plug-in-tessary-dovrak" for dovrak; the effect's name back from it.
std::string procedureName(const std::string& effect);
std::optional<std::string> effectOfProcedure(const std::string& procedure);

// The built-in texture types come first in the texture list; the next entry
// stands for a TIFF file of the user's.
constexpr int builtInTextures = 4;
constexpr int textureFileType = builtInTextures;

// A control's range as offered to the user: a slider, or a list whose
// entries are the effect's own strings.
struct ControlRange {
  std::string label;
  int minimum = 0, maximum = 0;
  std::vector<std::string> entries;  // empty for a slider
};

// Everything a procedure offers, read once from the plug-in library.
struct ProcedureControls {
  std::vector<ControlRange> sliders;
  bool hasTexture = false;
  std::vector<std::string> textureTypes;  // the list entries, "TIFF File..." last
  EffectParameters defaults{};
};
ProcedureControls controlsOf(const host::PluginLibrary& plugin);

// The texture settings' ranges, the same for every texture effect.
struct TextureRanges {
  static constexpr int scalingMinimum = 50, scalingMaximum = 200;
  static constexpr int reliefMinimum = 0, reliefMaximum = 50;
  static constexpr int lightMinimum = 0, lightMaximum = 7;
};
// The eight light positions, in the order of their values.
extern const char* const lightPositionNames[8];

// Parameter definitions: run-mode, image, drawable, each control, then the
// texture settings.
struct ParameterDefinitions {
  std::vector<std::string> names, descriptions;
  // GIMP's form, pointing into the strings above.
  std::vector<GimpParamDef> definitions() const;
};
ParameterDefinitions parameterDefinitions(const ProcedureControls& controls);

// The caller's values after the first three, checked against the ranges;
// a reason when one is missing, of the wrong kind or out of range.
std::optional<EffectParameters> parametersFromCall(const ProcedureControls& controls, int count, const GimpParam* params,
                                                   std::string& reason);

// Values a stored copy may hold, checked the same way (a stale copy from an
// earlier build is refused rather than used).
bool withinRanges(const ProcedureControls& controls, const EffectParameters& values);

}  // namespace tessary::gimp
