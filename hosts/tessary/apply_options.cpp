#include "hosts/tessary/apply_options.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hosts/common/option_values.h"
#include "hosts/tessary/failure.h"
#include "hosts/tessary/stored_settings.h"

namespace tessary::cli {
namespace {

constexpr long int16Minimum = -32768, int16Maximum = 32767;

// `name`=`value` from one --set argument.
std::pair<std::string, std::string> parseLabelled(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) throw usageError("--set needs LABEL=VALUE, not '" + text + "'");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Index of the entry whose text is `text` regardless of case, or -1.
int findEntry(const std::vector<std::string>& entries, const std::string& text) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (lowerCase(entries[i]) == lowerCase(text)) return static_cast<int>(i);
  }
  return -1;
}

// The value of control `control` given as text: a number or, for the list
// control, the text of one of its entries.
std::int16_t controlValue(const host::PluginLibrary& plugin, int control, const std::string& label, const std::string& text) {
  const EffectConstants& constants = plugin.constants();
  if (control == 1 && constants.hasList) {
    const std::vector<std::string> entries = plugin.listEntries();
    const int index = findEntry(entries, text);
    if (index >= 0) return static_cast<std::int16_t>(index);
    const bool numeric = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!numeric) throw usageError(label + " has no entry '" + text + "' (choices: " + joined(entries) + ")");
  }
  return static_cast<std::int16_t>(parseNumber(text, label, int16Minimum, int16Maximum));
}

void applyTexture(const ApplyOptions& options, const host::PluginLibrary& plugin, EffectParameters& parameters) {
  const bool anyTextureOption = options.texture || options.scaling || options.relief || options.light || options.invert;
  if (!anyTextureOption) return;
  if (!plugin.constants().hasTexture) throw usageError(plugin.name() + " has no texture controls");
  if (options.texture) {
    constexpr int builtInTextures = 4;  // the list's entries before "TIFF File..."
    std::vector<std::string> types = plugin.listEntries();
    types.resize(std::min<std::size_t>(types.size(), builtInTextures));
    const int type = findEntry(types, *options.texture);
    if (type >= 0) {
      parameters.textureType = static_cast<std::int16_t>(type);
    } else {
      if (options.texture->size() >= sizeof parameters.texturePath) {
        throw usageError("--texture: the file name is longer than 255 characters");
      }
      parameters.textureType = builtInTextures;
      std::memset(parameters.texturePath, 0, sizeof parameters.texturePath);
      std::memcpy(parameters.texturePath, options.texture->data(), options.texture->size());
    }
  }
  if (options.scaling) parameters.textureScaling = static_cast<std::int16_t>(*options.scaling);
  if (options.relief) parameters.textureRelief = static_cast<std::int16_t>(*options.relief);
  if (options.light) parameters.lightPosition = static_cast<std::int16_t>(*options.light);
  if (options.invert) parameters.textureInvert = 1;
}

}  // namespace

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

int parseNumber(const std::string& text, const std::string& what, long minimum, long maximum) {
  const std::optional<long> value = host::parseInteger(text);
  if (!value) throw usageError(what + " needs a number, not '" + text + "'");
  if (*value < minimum || *value > maximum) {
    throw usageError(what + " must lie between " + std::to_string(minimum) + " and " + std::to_string(maximum));
  }
  return static_cast<int>(*value);
}

bool parseApplyOption(const std::vector<std::string>& arguments, std::size_t& i, ApplyOptions& options) {
  const std::string& argument = arguments[i];
  auto value = [&]() -> const std::string& {
    if (i + 1 >= arguments.size()) throw usageError(argument + " needs a value");
    return arguments[++i];
  };
  if (argument == "--s1" || argument == "--s2" || argument == "--s3") {
    options.sliders[argument[3] - '1'] = parseNumber(value(), argument, int16Minimum, int16Maximum);
  } else if (argument == "--set") {
    options.labelled.push_back(parseLabelled(value()));
  } else if (argument == "--fg" || argument == "--bg") {
    const std::string& text = value();
    if (!host::parseColour(text, argument == "--fg" ? options.foreground : options.background)) {
      throw usageError(argument + " needs a colour as RRGGBB, not '" + text + "'");
    }
  } else if (argument == "--texture") {
    options.texture = value();
  } else if (argument == "--scaling") {
    options.scaling = parseNumber(value(), argument, int16Minimum, int16Maximum);
  } else if (argument == "--relief") {
    options.relief = parseNumber(value(), argument, int16Minimum, int16Maximum);
  } else if (argument == "--light") {
    options.light = parseNumber(value(), argument, int16Minimum, int16Maximum);
  } else if (argument == "--invert") {
    options.invert = true;
  } else if (argument == "--rect") {
    const std::string& text = value();
    options.rect = host::parseRect(text);
    if (!options.rect) throw usageError("--rect needs X,Y,W,H with a width and a height of at least 1, not '" + text + "'");
  } else if (argument == "--grey") {
    options.grey = true;
  } else if (argument == "--memory") {
    options.memory = parseNumber(value(), argument, 0, 2147483647);
  } else if (argument == "--setting") {
    options.setting = value();
  } else if (argument.size() > 1 && argument[0] == '-') {
    throw usageError("unknown option '" + argument + "' (see 'tessary --help')");
  } else {
    return false;
  }
  return true;
}

ApplyOptions parseApplyOptions(const std::vector<std::string>& arguments) {
  ApplyOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!parseApplyOption(arguments, i, options)) positional.push_back(arguments[i]);
  }
  if (positional.size() != 3) throw usageError("apply needs EFFECT INPUT OUTPUT (see 'tessary --help')");
  options.effect = positional[0];
  options.input = positional[1];
  options.output = positional[2];
  return options;
}

void applyToParameters(const ApplyOptions& options, const host::PluginLibrary& plugin, EffectParameters& parameters) {
  const EffectConstants& constants = plugin.constants();
  parameters.slider1 = constants.sliders[0].defaultValue;
  parameters.slider2 = constants.sliders[1].defaultValue;
  parameters.slider3 = constants.sliders[2].defaultValue;
  if (constants.hasTexture) {
    parameters.textureType = constants.texture.type;
    parameters.textureScaling = constants.texture.scaling;
    parameters.textureRelief = constants.texture.relief;
    parameters.textureInvert = constants.texture.invert;
    parameters.lightPosition = constants.texture.lightPosition;
  }
  if (options.setting) applyStoredSetting(plugin, *options.setting, parameters);
  std::int16_t* sliders[3] = {&parameters.slider1, &parameters.slider2, &parameters.slider3};
  for (int control = 0; control < 3; ++control) {
    if (!options.sliders[control]) continue;
    if (control >= constants.sliderCount) {
      throw usageError(plugin.name() + " has " + std::to_string(constants.sliderCount) + " controls; --s" +
                       std::to_string(control + 1) + " is not one of them");
    }
    *sliders[control] = static_cast<std::int16_t>(*options.sliders[control]);
  }
  for (const auto& [label, text] : options.labelled) {
    int control = 0;
    while (control < constants.sliderCount && lowerCase(plugin.label(control)) != lowerCase(label)) ++control;
    if (control == constants.sliderCount) {
      std::vector<std::string> labels;
      for (int i = 0; i < constants.sliderCount; ++i) labels.push_back(plugin.label(i));
      throw usageError(plugin.name() + " has no control '" + label + "'" +
                       (labels.empty() ? std::string(" (it has none)") : " (controls: " + joined(labels) + ")"));
    }
    *sliders[control] = controlValue(plugin, control, plugin.label(control), text);
  }
  applyTexture(options, plugin, parameters);
}

}  // namespace tessary::cli
