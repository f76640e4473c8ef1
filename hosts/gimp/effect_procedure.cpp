/*
 * Describes each effect as a GIMP procedure and turns a call's arguments into the effect's
 * parameter block. controlsOf reads the effect's controls, list and texture flag once.
 * parameterDefinitions and parametersFromCall walk those controls in the same order: run-mode,
 * image, drawable, one integer per control, then six texture arguments. That shared order keeps
 * the registered signature and the parser in agreement. checkRanges is the one range check, used
 * for call arguments and, through withinRanges, for stored values.
 */
#include "hosts/gimp/effect_procedure.h"

#include <cctype>
#include <cstring>

namespace tessary::gimp {
namespace {

const std::string procedurePrefix = "plug-in-tessary-";

// "Light Position" -> "light-position": a parameter name scripts can type.
std::string parameterName(const std::string& label) {
  std::string name;
  for (unsigned char c : label) {
    if (std::isalnum(c)) {
      name.push_back(static_cast<char>(std::tolower(c)));
    } else if (!name.empty() && name.back() != '-') {
      name.push_back('-');
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name.empty() ? "value" : name;
}

std::string rangeText(int minimum, int maximum) {
  return std::to_string(minimum) + "..." + std::to_string(maximum);
}

std::string entriesText(const std::vector<std::string>& entries) {
  std::string text;
  // Puts before each entry the value a caller passes for it; for example, {"Bottom", "Left"} gives
  // "0 Bottom, 1 Left".
  for (std::size_t i = 0; i < entries.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(i) + " " + entries[i];
  return text;
}

bool inRange(int value, int minimum, int maximum) { return value >= minimum && value <= maximum; }

// The checks shared by call values and stored values; names the first
// value that is out of range.
bool checkRanges(const ProcedureControls& controls, const EffectParameters& values, std::string& reason) {
  // Copied in the order of controls.sliders, so control i is checked against slider field i+1.
  const std::int16_t sliders[3] = {values.slider1, values.slider2, values.slider3};
  for (std::size_t i = 0; i < controls.sliders.size(); ++i) {
    const ControlRange& range = controls.sliders[i];
    if (!inRange(sliders[i], range.minimum, range.maximum)) {
      reason = range.label + " must lie between " + std::to_string(range.minimum) + " and " +
               std::to_string(range.maximum);
      return false;
    }
  }
  // Without a texture, the texture fields are not checked whatever they hold.
  if (!controls.hasTexture) return true;
  struct Check {
    const char* name;
    int value, minimum, maximum;
  };
  // The names match the parameter names scripts use, so the reason reads in their terms; the
  // texture type may equal textureFileType, one past the built-in types.
  const Check checks[] = {
      {"texture-type", values.textureType, 0, textureFileType},
      {"scaling", values.textureScaling, TextureRanges::scalingMinimum, TextureRanges::scalingMaximum},
      {"relief", values.textureRelief, TextureRanges::reliefMinimum, TextureRanges::reliefMaximum},
      {"invert", values.textureInvert, 0, 1},
      {"light-position", values.lightPosition, TextureRanges::lightMinimum, TextureRanges::lightMaximum},
  };
  for (const Check& check : checks) {
    if (!inRange(check.value, check.minimum, check.maximum)) {
      reason = std::string(check.name) + " must lie between " + std::to_string(check.minimum) + " and " +
               std::to_string(check.maximum);
      return false;
    }
  }
  // The file type needs a path, while a built-in type is accepted whatever the path holds.
  if (values.textureType == textureFileType && values.texturePath[0] == '\0') {
    reason = "texture-type " + std::to_string(textureFileType) + " needs a texture-file";
    return false;
  }
  return true;
}

}  // namespace

const char* const lightPositionNames[8] = {"Bottom", "Bottom Left", "Left",  "Top Left",
                                           "Top",    "Top Right",   "Right", "Bottom Right"};

std::string procedureName(const std::string& effect) { return procedurePrefix + effect; }

std::optional<std::string> effectOfProcedure(const std::string& procedure) {
  // A name shorter than the prefix compares unequal and is refused.
  if (procedure.compare(0, procedurePrefix.size(), procedurePrefix) != 0) return std::nullopt;
  std::string effect = procedure.substr(procedurePrefix.size());
  // The remainder must also be a name the plug-in host accepts.
  if (!host::isPluginName(effect)) return std::nullopt;
  return effect;
}

ProcedureControls controlsOf(const host::PluginLibrary& plugin) {
  const EffectConstants& constants = plugin.constants();
  ProcedureControls controls;
  const std::vector<std::string> entries = plugin.listEntries();
  for (int i = 0; i < constants.sliderCount; ++i) {
    ControlRange range{plugin.label(i), constants.sliders[i].minimum, constants.sliders[i].maximum, {}};
    // Only the second control can become a list, and its range is then the entry indices,
    // replacing the library's limits; for example, five entries give 0..4.
    if (i == 1 && constants.hasList) {
      range.entries = entries;
      range.minimum = 0;
      range.maximum = static_cast<int>(entries.size()) - 1;
    }
    controls.sliders.push_back(range);
  }
  controls.hasTexture = constants.hasTexture;
  // The same list entries serve as the texture types.
  if (controls.hasTexture) controls.textureTypes = entries;
  controls.defaults = plugin.defaultParameters();
  return controls;
}

ParameterDefinitions parameterDefinitions(const ProcedureControls& controls) {
  ParameterDefinitions out;
  auto add = [&](const std::string& name, const std::string& description) {
    out.names.push_back(name);
    out.descriptions.push_back(description);
  };
  // These three come first on purpose, because definitions() types entries 1 and 2 by their
  // position.
  add("run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }");
  add("image", "Input image");
  add("drawable", "Input drawable");
  for (const ControlRange& range : controls.sliders) {
    add(parameterName(range.label), range.entries.empty() ? range.label + " (" + rangeText(range.minimum, range.maximum) + ")"
                                                          : range.label + " { " + entriesText(range.entries) + " }");
  }
  if (controls.hasTexture) {
    add("texture-type", "Texture { " + entriesText(controls.textureTypes) + " }");
    add("texture-file", "TIFF file of the texture when texture-type is " + std::to_string(textureFileType));
    add("scaling", "Scaling in percent (" + rangeText(TextureRanges::scalingMinimum, TextureRanges::scalingMaximum) + ")");
    add("relief", "Relief (" + rangeText(TextureRanges::reliefMinimum, TextureRanges::reliefMaximum) + ")");
    add("invert", "Invert the texture (0, 1)");
    add("light-position",
        "Light position { " + entriesText({std::begin(lightPositionNames), std::end(lightPositionNames)}) + " }");
  }
  return out;
}

// Every parameter is INT32 except image and drawable, found by position, and texture-file, found
// by name. The returned structs point into names and descriptions, so this object must outlive
// their use.
std::vector<GimpParamDef> ParameterDefinitions::definitions() const {
  std::vector<GimpParamDef> definitions;
  for (std::size_t i = 0; i < names.size(); ++i) {
    GimpPDBArgType type = GIMP_PDB_INT32;
    if (i == 1) type = GIMP_PDB_IMAGE;
    if (i == 2) type = GIMP_PDB_DRAWABLE;
    if (names[i] == "texture-file") type = GIMP_PDB_STRING;
    definitions.push_back({type, const_cast<gchar*>(names[i].c_str()), const_cast<gchar*>(descriptions[i].c_str())});
  }
  return definitions;
}

std::optional<EffectParameters> parametersFromCall(const ProcedureControls& controls, int count, const GimpParam* params,
                                                   std::string& reason) {
  // For example, three controls with a texture give 3 + 3 + 6 = 12 arguments.
  const int expected = 3 + static_cast<int>(controls.sliders.size()) + (controls.hasTexture ? 6 : 0);
  if (count != expected) {
    reason = "the procedure takes " + std::to_string(expected) + " arguments, not " + std::to_string(count);
    return std::nullopt;
  }
  // Starting from the defaults leaves fields that no argument covers, such as unused slider
  // fields, at the effect's defaults.
  EffectParameters values = controls.defaults;
  int next = 3;
  auto integer = [&](std::int16_t& field) {
    const gint32 value = params[next++].data.d_int32;
    // Clamps into int16 before narrowing, so 100000 becomes 32767 and fails the range check
    // instead of wrapping to some other value.
    field = static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
  };
  std::int16_t* sliders[3] = {&values.slider1, &values.slider2, &values.slider3};
  for (std::size_t i = 0; i < controls.sliders.size(); ++i) integer(*sliders[i]);
  if (controls.hasTexture) {
    integer(values.textureType);
    // The file argument is read even for built-in types so the later arguments stay in order; a
    // path is kept only for the file type.
    const char* file = params[next++].data.d_string;
    std::memset(values.texturePath, 0, sizeof values.texturePath);
    if (values.textureType == textureFileType && file != nullptr) {
      // >= because the array needs one byte for the terminator.
      if (std::strlen(file) >= sizeof values.texturePath) {
        reason = "the texture file name is longer than " + std::to_string(sizeof values.texturePath - 1) + " bytes";
        return std::nullopt;
      }
      std::strcpy(values.texturePath, file);
    }
    integer(values.textureScaling);
    integer(values.textureRelief);
    integer(values.textureInvert);
    integer(values.lightPosition);
  }
  // Ranges are checked last, on the clamped values.
  if (!checkRanges(controls, values, reason)) return std::nullopt;
  return values;
}

bool withinRanges(const ProcedureControls& controls, const EffectParameters& values) {
  std::string reason;
  return checkRanges(controls, values, reason);
}

}  // namespace tessary::gimp
