// tessary settings EFFECT [save NAME [options] [--replace] | remove NAME]:
// the named settings the plug-ins keep in their collection's file.
#include <algorithm>
#include <cstdio>

#include "core/errors.h"
#include "hosts/tessary/apply_options.h"
#include "hosts/tessary/commands.h"
#include "hosts/tessary/stored_settings.h"

namespace tessary::cli {
namespace {

// This texture type holds a file path rather than a list entry; types below it are entry indices.
constexpr std::int16_t textureTypeFile = 4;

// Options of apply that are no part of a stored setting.
constexpr const char* runOnlyOptions[] = {"--fg", "--bg", "--rect", "--grey", "--memory"};

// The entry's values as LABEL=VALUE, the way --set and the texture options take them.
std::string describeEntry(const host::PluginLibrary& plugin, const settings::SettingsBlock& block, int slot) {
  const EffectConstants& constants = plugin.constants();
  // Defaults fill the values before the slot is loaded over them.
  LiveValues values = settings::defaultValuesOf(constants);
  block.load(slot, values);
  // Entry names are fetched only when a slider or the texture can refer to them.
  const std::vector<std::string> entries = constants.hasList || constants.hasTexture ? plugin.listEntries() : std::vector<std::string>{};
  // Uses the entry name when index is below both count and the number of names; otherwise prints
  // the number itself. For example, texture type 5 with count 4 prints 5.
  auto entryOr = [&](int index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < std::min(count, entries.size()) ? entries[index]
                                                                                              : std::to_string(index);
  };
  std::string text;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  const std::int16_t sliders[3] = {values.sliderValue1, values.sliderValue2, values.sliderValue3};
  for (int control = 0; control < constants.sliderCount; ++control) {
    // Only the second slider, at index 1, picks from the list when the effect has one.
    const bool listed = control == 1 && constants.hasList;
    add(plugin.label(control) + "=" + (listed ? entryOr(sliders[control], entries.size()) : std::to_string(sliders[control])));
  }
  if (constants.hasTexture) {
    const TextureSettings& texture = values.texture;
    // Type 4 prints the stored path, and types 0 to 3 print their entry name.
    add("texture=" + (texture.type == textureTypeFile ? std::string(texture.path) : entryOr(texture.type, textureTypeFile)));
    add("scaling=" + std::to_string(texture.scaling));
    add("relief=" + std::to_string(texture.relief));
    add("light=" + std::to_string(texture.lightPosition));
    if (texture.invert != 0) add("invert");
  }
  return text;
}

ExitStatus listSettings(const host::PluginLibrary& plugin) {
  const settings::SettingsBlock block = readStoredSettings(plugin, settingsFilePath(plugin));
  std::size_t width = 0;
  // The widest name sets the column width so that the descriptions line up.
  for (const std::string& name : block.names()) width = std::max(width, name.size());
  for (int slot = 0; slot < settings::entryCount; ++slot) {
    if (!block.isUsed(slot)) continue;
    std::printf("%-*s  %s\n", static_cast<int>(width), block.name(slot).c_str(), describeEntry(plugin, block, slot).c_str());
  }
  return exitSuccess;
}

// Both bounds are inclusive: for --relief, 50 passes and 51 fails.
void checkRange(const std::string& what, int value, int minimum, int maximum) {
  if (value < minimum || value > maximum) {
    throw usageError(what + " must lie between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ", not " +
                     std::to_string(value));
  }
}

// A setting holds only values its dialog could show.
void checkValues(const host::PluginLibrary& plugin, const EffectParameters& parameters) {
  const EffectConstants& constants = plugin.constants();
  const std::int16_t sliders[3] = {parameters.slider1, parameters.slider2, parameters.slider3};
  // Each slider is checked against its own range from the effect's constants, and an error names
  // it by its label.
  for (int control = 0; control < constants.sliderCount; ++control) {
    const SliderRange& range = constants.sliders[control];
    checkRange(plugin.label(control), sliders[control], range.minimum, range.maximum);
  }
  if (!constants.hasTexture) return;
  // The texture ranges are fixed here rather than taken from the effect's constants.
  checkRange("--scaling", parameters.textureScaling, 50, 200);
  checkRange("--relief", parameters.textureRelief, 0, 50);
  checkRange("--light", parameters.lightPosition, 0, 7);
}

ExitStatus saveSetting(const host::PluginLibrary& plugin, const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw usageError("save needs a NAME (see 'tessary --help')");
  const std::string& name = arguments[0];
  ApplyOptions options;
  bool replace = false;
  // Options follow NAME. --replace is handled here, and run-only options are refused, before
  // anything reaches parseApplyOption.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--replace") {
      replace = true;
      continue;
    }
    if (std::find(std::begin(runOnlyOptions), std::end(runOnlyOptions), argument) != std::end(runOnlyOptions)) {
      throw usageError(argument + " belongs to a run, not to a stored setting");
    }
    // An argument that parseApplyOption does not take is treated as a second name.
    if (!parseApplyOption(arguments, i, options)) throw usageError("save takes one NAME; '" + argument + "' is one too many");
  }
  // A nonzero code from settingNameProblem, which is also given the defaults setting's name,
  // becomes the plug-in's own message.
  if (const int problem = settings::settingNameProblem(name, host::defaultsSettingName(plugin))) {
    throw settingsFailure(plugin, problem);
  }
  EffectParameters parameters{};
  // Options become parameters and are checked against the dialog's ranges before the settings file
  // is touched.
  applyToParameters(options, plugin, parameters);
  checkValues(plugin, parameters);

  const std::string path = settingsFilePath(plugin);
  // The folder is created first; a nonempty string is the reason it could not be.
  if (const std::string problem = host::createSettingsFolder(path); !problem.empty()) throw usageError(problem);
  host::SaveOutcome outcome;
  // A nonzero result is an error with the file. Otherwise, the outcome tells what happened to the
  // name.
  if (const int result = host::saveStoredSetting(plugin, path, name, liveValuesOf(parameters), replace, outcome)) {
    throw settingsFailure(plugin, result, path);
  }
  // A taken name without --replace, or a full file, is an error, so only saved or replaced
  // outcomes reach the message.
  if (outcome == host::SaveOutcome::nameTaken) {
    throw usageError("a setting named '" + name + "' exists; add --replace to replace it");
  }
  if (outcome == host::SaveOutcome::full) throw settingsFailure(plugin, errorSettingsFull);
  const char* done = outcome == host::SaveOutcome::replaced ? "Replaced" : "Saved";
  std::printf("%s '%s' in %s\n", done, name.c_str(), path.c_str());
  return exitSuccess;
}

ExitStatus removeSetting(const host::PluginLibrary& plugin, const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) throw usageError("remove needs one NAME (see 'tessary --help')");
  const std::string& name = arguments[0];
  // The defaults entry is refused before the settings file is read.
  if (settings::isDefaultsName(name, host::defaultsSettingName(plugin))) throw settingsFailure(plugin, errorDefaultsReadOnly);
  const std::string path = settingsFilePath(plugin);
  bool removed = false;
  if (const int result = host::removeStoredSetting(plugin, path, name, removed)) {
    throw settingsFailure(plugin, result, path);
  }
  // Reads the file again so that the error lists the names it does hold.
  if (!removed) throw noStoredEntry(plugin, path, name);
  std::printf("Removed '%s' from %s\n", name.c_str(), path.c_str());
  return exitSuccess;
}

}  // namespace

ExitStatus storedSettings(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw usageError("settings needs an EFFECT (see 'tessary --help')");
  host::PluginLibrary plugin;
  std::string reason;
  // The first argument names the effect's plug-in, and a failed open supplies the reason to print.
  if (!plugin.open(arguments[0], reason)) throw usageError(reason);
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  // With no action after EFFECT, the stored settings are listed.
  if (rest.empty()) return listSettings(plugin);
  const std::vector<std::string> afterAction(rest.begin() + 1, rest.end());
  if (rest[0] == "save") return saveSetting(plugin, afterAction);
  if (rest[0] == "remove") return removeSetting(plugin, afterAction);
  throw usageError("settings EFFECT takes 'save NAME ...' or 'remove NAME', not '" + rest[0] + "'");
}

}  // namespace tessary::cli
