/*
 * Turns the words after `apply` into ApplyOptions, then writes those options into a plug-in's
 * EffectParameters. parseApplyOptions first splits each "--name=value" into two words. It then
 * offers each word to the batch options and then to the shared options, and keeps the rest as
 * EFFECT, INPUT... and OUTPUT. The Python host calls parseApplyOption one keyword at a time, with
 * optionPrefix changing how messages name the option. applyToParameters runs once a plug-in is
 * open, so slider values are checked only there, against that plug-in's ranges. It sets the
 * parameters in this order, each step able to override the ones before: defaults, stored setting,
 * --s1..--s3, --set labels, texture options.
 */
#include "hosts/tessary/apply_options.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "hosts/common/option_values.h"
#include "hosts/tessary/failure.h"
#include "hosts/tessary/file_filter.h"
#include "hosts/tessary/image_file.h"
#include "hosts/tessary/stored_settings.h"

namespace tessary::cli {
namespace {

// The bounds passed to parseNumber are -longest and longest, so at parse time a slider value is
// refused only when it is not a number or is exactly the lowest long.
constexpr long longest = std::numeric_limits<long>::max();  // any number; the control's range is checked later

// The texture controls' ranges, the same in every texture effect.
constexpr long scalingMinimum = 50, scalingMaximum = 200, reliefMaximum = 50, lightMaximum = 7;

// Options that take no value.
bool isFlag(const std::string& name) {
  // splitInlineValues uses this to refuse "--invert=yes"; "-h" is absent because only words
  // starting with "--" are ever split.
  return name == "--invert" || name == "--grey" || name == "--no-rotate" || name == "--help";
}

// `name`=`value` from one --set argument.
LabelledValue parseLabelled(const std::string& text) {
  const std::size_t equals = text.find('=');
  // A leading '=' is refused so a label is never empty; the value may be empty, as in "Mode=".
  if (equals == std::string::npos || equals == 0) throw usageError("--set needs LABEL=VALUE, not '" + text + "'");
  // The split is at the first '=', so "Mode=a=b" gives the label "Mode" and the value "a=b".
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
    // Both sides are lowercased, so "round" finds "Round"; with entries that differ only in case,
    // the first one wins.
    if (lowerCase(entries[i]) == lowerCase(text)) return static_cast<int>(i);
  }
  return -1;
}

// `value` for control `control`, refused outside the control's range.
std::int16_t inRange(const host::PluginLibrary& plugin, int control, long value, const std::string& given) {
  // Callers keep `control` below the plug-in's sliderCount; the narrowing cast at the end is exact
  // only while the slider's bounds fit in std::int16_t.
  const SliderRange& range = plugin.constants().sliders[control];
  if (value < range.minimum || value > range.maximum) {
    throw usageError(plugin.name() + ": " + given + " \"" + plugin.label(control) + "\" must lie between " +
                     std::to_string(range.minimum) + " and " + std::to_string(range.maximum) + ", not " +
                     std::to_string(value));
  }
  return static_cast<std::int16_t>(value);
}

// The value of control `control` given as text: a number or, for the list
// control, the text of one of its entries; `option` names it in messages.
std::int16_t controlValue(const host::PluginLibrary& plugin, int control, const std::string& text,
                          const std::string& option) {
  std::string label = plugin.label(control);
  label.insert(label.begin(), '"');
  label.push_back('"');
  const EffectConstants& constants = plugin.constants();
  // Only the second control can be a list, and its entry names are tried before any number: with
  // entries {"Square", "Round"}, "round" gives 1.
  if (control == 1 && constants.hasList) {
    const std::vector<std::string> entries = plugin.listEntries();
    const int index = findEntry(entries, text);
    if (index >= 0) return static_cast<std::int16_t>(index);
    // Only plain digits fall through to the number parse, so "-1" or "" gets the no-entry message
    // with the choices, not a range error.
    const bool numeric = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!numeric) throw usageError(plugin.name() + ": " + label + " has no entry '" + text + "' (choices: " + joined(entries) + ")");
  }
  // Messages name the option and the quoted label, for example --s2 "Size".
  return inRange(plugin, control, parseNumber(text, option + " " + label, -longest, longest), option);
}

// A texture given as a file: a name with a folder or a TIFF extension, or
// one that exists.
bool looksLikeFile(const std::string& name) {
  const std::string lower = lowerCase(name);
  const auto endsWith = [&](const char* end) {
    const std::size_t n = std::strlen(end);
    return lower.size() >= n && lower.compare(lower.size() - n, n, end) == 0;
  };
  // A '/' or a .tif/.tiff ending, in any case, counts as a file even when nothing exists there;
  // otherwise the name must exist, checked with access(F_OK).
  return name.find('/') != std::string::npos || endsWith(".tif") || endsWith(".tiff") || access(name.c_str(), F_OK) == 0;
}

void applyTexture(const ApplyOptions& options, const host::PluginLibrary& plugin, EffectParameters& parameters) {
  // The optionals are tested for presence, not value, so invert=False from the Python host still
  // counts and sets textureInvert to 0.
  const bool anyTextureOption = options.texture || options.scaling || options.relief || options.light || options.invert;
  if (!anyTextureOption) return;
  if (!plugin.constants().hasTexture) throw usageError(plugin.name() + " has no texture controls");
  if (options.texture) {
    constexpr int builtInTextures = 4;  // the list's entries before "TIFF File..."
    std::vector<std::string> types = plugin.listEntries();
    // std::min keeps a list shorter than four entries whole.
    types.resize(std::min<std::size_t>(types.size(), builtInTextures));
    const int type = findEntry(types, *options.texture);
    // A built-in texture name wins over a file with that same name in the current folder.
    if (type < 0 && !looksLikeFile(*options.texture)) {
      throw usageError(plugin.name() + ": no texture '" + *options.texture + "' (choices: " + lowerCase(joined(types)) +
                       ", or a TIFF file)");
    }
    if (type >= 0) {
      parameters.textureType = static_cast<std::int16_t>(type);
    } else {
      // The >= test leaves room for the terminating zero byte.
      if (options.texture->size() >= sizeof parameters.texturePath) {
        throw usageError(options.optionPrefix + "texture: the file name is longer than 255 characters");
      }
      // Readability is checked here, so an unreadable texture ends the run as an image-file
      // failure, with access's errno text, before any filtering starts.
      if (access(options.texture->c_str(), R_OK) != 0) {
        throw Failure(exitImageFile, "cannot read the texture file " + *options.texture + ": " + std::strerror(errno));
      }
      // Type index builtInTextures is the entry just after the built-in names, and it tells the
      // plug-in to read texturePath.
      parameters.textureType = builtInTextures;
      // Zeroing first clears any bytes left by the defaults or a stored setting and ends the
      // copied name with a zero byte.
      std::memset(parameters.texturePath, 0, sizeof parameters.texturePath);
      std::memcpy(parameters.texturePath, options.texture->data(), options.texture->size());
    }
  }
  // These three were already held to the fixed ranges in parseApplyOption, so the casts lose
  // nothing.
  if (options.scaling) parameters.textureScaling = static_cast<std::int16_t>(*options.scaling);
  if (options.relief) parameters.textureRelief = static_cast<std::int16_t>(*options.relief);
  if (options.light) parameters.lightPosition = static_cast<std::int16_t>(*options.light);
  if (options.invert) parameters.textureInvert = *options.invert ? 1 : 0;
}

}  // namespace

std::string lowerCase(std::string text) {
  // Going through unsigned char keeps bytes above 127 out of std::tolower's undefined range.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Both bounds are inclusive and `what` names the option: "--quality 0" against 1..100 gives
// "--quality must lie between 1 and 100, not 0".
long parseNumber(const std::string& text, const std::string& what, long minimum, long maximum) {
  const std::optional<long> value = host::parseInteger(text);
  if (!value) throw usageError(what + " needs a number, not '" + text + "'");
  if (*value < minimum || *value > maximum) {
    throw usageError(what + " must lie between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ", not " + text);
  }
  return *value;
}

bool parseApplyOption(const std::vector<std::string>& arguments, std::size_t& i, ApplyOptions& options) {
  const std::string& argument = arguments[i];
  // The option as messages name it.
  const std::string option = argument.rfind("--", 0) == 0 ? options.optionPrefix + argument.substr(2) : argument;
  // Each call advances i onto the value, so the caller's loop steps past it; an option given as
  // the last word is refused.
  auto value = [&]() -> const std::string& {
    if (i + 1 >= arguments.size()) throw usageError(option + " needs a value");
    return arguments[++i];
  };
  if (argument == "--s1" || argument == "--s2" || argument == "--s3") {
    // argument[3] is the digit, so "--s2" fills sliders[1].
    options.sliders[argument[3] - '1'] = parseNumber(value(), option, -longest, longest);
  } else if (argument == "--set") {
    options.labelled.push_back(parseLabelled(value()));
  } else if (argument == "--fg" || argument == "--bg") {
    const std::string& text = value();
    // The colour is parsed straight into foreground or background, whichever the option names.
    if (!host::parseColour(text, argument == "--fg" ? options.foreground : options.background)) {
      throw usageError(option + " needs a colour as RRGGBB, not '" + text + "'");
    }
  } else if (argument == "--texture") {
    options.texture = value();
  } else if (argument == "--scaling") {
    options.scaling = parseNumber(value(), option, scalingMinimum, scalingMaximum);
  } else if (argument == "--relief") {
    options.relief = parseNumber(value(), option, 0, reliefMaximum);
  } else if (argument == "--light") {
    options.light = parseNumber(value(), option, 0, lightMaximum);
  } else if (argument == "--invert") {
    options.invert = true;
  } else if (argument == "--rect") {
    const std::string& text = value();
    options.rect = host::parseRect(text);
    if (!options.rect) throw usageError(option + " needs X,Y,W,H with a width and a height of at least 1, not '" + text + "'");
  } else if (argument == "--grey") {
    options.grey = true;
  } else if (argument == "--memory") {
    // The upper bound is the largest std::int32_t, so storing the value in the int32_t field
    // cannot overflow.
    options.memory = parseNumber(value(), option, 0, 2147483647);
  } else if (argument == "--threads") {
    // The lowest accepted value is 1, because 0 is kept to mean one thread per processor.
    options.threads = static_cast<int>(parseNumber(value(), option, 1, 256));
  } else if (argument == "--setting") {
    options.setting = value();
  } else if (argument.size() > 1 && argument[0] == '-') {
    throw usageError("unknown option '" + argument + "' (see 'tessary apply --help')");
  } else {
    // False leaves i unchanged, so the caller can treat the word as positional.
    return false;
  }
  return true;
}

std::vector<std::string> splitInlineValues(const std::vector<std::string>& arguments) {
  std::vector<std::string> split;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    // Only words starting with "--" that contain '=' are split, at their first '=':
    // "--set=Mode=Round" becomes "--set" "Mode=Round", while "-o=dir" stays one word.
    if (optionsEnded || argument.rfind("--", 0) != 0 || equals == std::string::npos) {
      // Once "--" has been seen, every later word passes through unchanged, even "--s1=5".
      optionsEnded = optionsEnded || argument == "--";
      split.push_back(argument);
      continue;
    }
    const std::string name = argument.substr(0, equals);
    if (isFlag(name)) throw usageError(name + " takes no value");
    split.push_back(name);
    split.push_back(argument.substr(equals + 1));
  }
  return split;
}

namespace {

// The options only `apply` has: what to read and where to write; false when
// arguments[i] is none of them.
bool parseBatchOption(const std::vector<std::string>& arguments, std::size_t& i, ApplyOptions& options) {
  const std::string& argument = arguments[i];
  auto value = [&]() -> const std::string& {
    // These options are never reached through the Python host, so messages name them as typed,
    // without optionPrefix.
    if (i + 1 >= arguments.size()) throw usageError(argument + " needs a value");
    return arguments[++i];
  };
  if (argument == "-o" || argument == "--output-dir") {
    options.outputDirectory = value();
  } else if (argument == "--suffix") {
    options.suffix = value();
    // The suffix goes into a file name beside each input, so it must be non-empty and contain no
    // folder separator.
    if (options.suffix->empty() || options.suffix->find('/') != std::string::npos) {
      throw usageError("--suffix needs a text without '/', not '" + *options.suffix + "'");
    }
  } else if (argument == "-j" || argument == "--jobs") {
    options.jobs = static_cast<int>(parseNumber(value(), argument, 1, 256));
  } else if (argument == "--format") {
    options.format = outputFormatNamed(value(), argument);
  } else if (argument == "--quality") {
    options.quality = static_cast<int>(parseNumber(value(), argument, 1, 100));
  } else if (argument == "--no-rotate") {
    options.rotate = false;
  } else if (argument == "--help" || argument == "-h") {
    options.help = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

ApplyOptions parseApplyOptions(const std::vector<std::string>& given) {
  const std::vector<std::string> arguments = splitInlineValues(given);
  ApplyOptions options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (optionsEnded) {
      positional.push_back(arguments[i]);
    } else if (arguments[i] == "--") {
      optionsEnded = true;
    } else if (!parseBatchOption(arguments, i, options) && !parseApplyOption(arguments, i, options)) {
      positional.push_back(arguments[i]);
    }
  }
  // This return comes before the count checks, so "apply --help" works with no other words.
  if (options.help) return options;
  if (options.outputDirectory && options.suffix) throw usageError("-o and --suffix cannot be used together");
  const bool batch = options.outputDirectory || options.suffix;
  // A batch needs EFFECT and at least one INPUT; otherwise exactly three words are needed. Four
  // words without -o or --suffix get the "several inputs" message.
  if (positional.size() < 2 || (!batch && positional.size() != 3)) {
    throw usageError(positional.size() > 3 ? "several inputs need -o OUTDIR or --suffix TEXT (see 'tessary apply --help')"
                                           : "apply needs EFFECT INPUT OUTPUT, or EFFECT INPUT... with -o OUTDIR or "
                                             "--suffix TEXT (see 'tessary apply --help')");
  }
  options.effect = positional[0];
  // Every word after EFFECT is an input, except the last one when it is OUTPUT: in "blur a.png
  // b.png -o out", the inputs are a.png and b.png.
  options.inputs.assign(positional.begin() + 1, positional.end() - (batch ? 0 : 1));
  if (!batch) options.output = positional.back();
  return options;
}

void applyToParameters(const ApplyOptions& options, const host::PluginLibrary& plugin, EffectParameters& parameters) {
  const EffectConstants& constants = plugin.constants();
  parameters.slider1 = constants.sliders[0].defaultValue;
  parameters.slider2 = constants.sliders[1].defaultValue;
  parameters.slider3 = constants.sliders[2].defaultValue;
  // Texture defaults are written only for plug-ins that have texture controls.
  if (constants.hasTexture) {
    parameters.textureType = constants.texture.type;
    parameters.textureScaling = constants.texture.scaling;
    parameters.textureRelief = constants.texture.relief;
    parameters.textureInvert = constants.texture.invert;
    parameters.lightPosition = constants.texture.lightPosition;
  }
  // The stored setting comes after the defaults and before the explicit options, so any option
  // given beside --setting overrides it.
  if (options.setting) applyStoredSetting(plugin, *options.setting, parameters);
  std::int16_t* sliders[3] = {&parameters.slider1, &parameters.slider2, &parameters.slider3};
  for (int control = 0; control < 3; ++control) {
    if (!options.sliders[control]) continue;
    // On a plug-in with two controls, --s3 is refused here rather than written.
    if (control >= constants.sliderCount) {
      throw usageError(plugin.name() + " has " + std::to_string(constants.sliderCount) + " controls; " +
                       options.optionPrefix + "s" + std::to_string(control + 1) + " is not one of them");
    }
    *sliders[control] =
        inRange(plugin, control, *options.sliders[control], options.optionPrefix + "s" + std::to_string(control + 1));
  }
  // Labelled values are applied in the order given and after --s1..--s3, so the last value for a
  // control wins.
  for (const auto& [label, text, option] : options.labelled) {
    int control = 0;
    while (control < constants.sliderCount && lowerCase(plugin.label(control)) != lowerCase(label)) ++control;
    if (control == constants.sliderCount) {
      std::vector<std::string> labels;
      for (int i = 0; i < constants.sliderCount; ++i) labels.push_back(plugin.label(i));
      throw usageError(plugin.name() + " has no control '" + label + "'" +
                       (labels.empty() ? std::string(" (it has none)") : " (controls: " + joined(labels) + ")"));
    }
    *sliders[control] = controlValue(plugin, control, text, option);
  }
  // Texture options go last and override any texture values from the stored setting.
  applyTexture(options, plugin, parameters);
}

}  // namespace tessary::cli
