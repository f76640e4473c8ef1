#include "hosts/tessary/stored_settings.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/error_messages.h"
#include "core/errors.h"

namespace tessary::cli {
namespace {

constexpr unsigned settingsFileNameString = 101, defaultsNameString = 102;

// An environment variable's value when it is set and not empty.
const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

settings::SettingsBlock freshBlock(const host::PluginLibrary& plugin) {
  const EffectConstants& constants = plugin.constants();
  const settings::SettingsOwner owner{constants.effectNumber, constants.sliderCount, constants.hasTexture};
  return settings::SettingsBlock::fresh(owner, settings::defaultValuesOf(constants), plugin.string(defaultsNameString));
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "'" : ", '") + name + "'";
  return text;
}

}  // namespace

std::string settingsDirectory() {
  if (const char* directory = environment("TESSARY_SETTINGS_DIR")) return directory;
  const char* config = environment("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/tessary";  // relative ones are ignored
  if (const char* home = environment("HOME")) return std::string(home) + "/.config/tessary";
  throw usageError("cannot tell where settings are kept: set TESSARY_SETTINGS_DIR or HOME");
}

std::string settingsFilePath(const host::PluginLibrary& plugin) {
  const std::string name = plugin.string(settingsFileNameString);
  if (name.empty() || name.find('/') != std::string::npos) throw settingsFailure(plugin, errorResourceMissing);
  return settingsDirectory() + "/" + name;
}

Failure settingsFailure(const host::PluginLibrary& plugin, int code, const std::string& path) {
  const ErrorMessage* message = errorMessageOf(code);
  std::string line = message != nullptr ? plugin.string(message->stringId) : "";
  if (line.empty()) line = "stored settings: error " + std::to_string(code);
  if (!path.empty()) line += " (" + path + ")";
  return usageError(line);
}

settings::SettingsBlock readStoredSettings(const host::PluginLibrary& plugin, const std::string& path) {
  const settings::SettingsBlock fresh = freshBlock(plugin);
  std::error_code error;
  if (!std::filesystem::exists(path, error) && !error) return fresh;
  settings::SettingsFile file;
  const int result = file.open(path, fresh, settings::OpenMode::readOnly);
  if (result != 0) throw settingsFailure(plugin, result, path);
  return file.block();
}

void openStoredSettings(const host::PluginLibrary& plugin, const std::string& path, settings::SettingsFile& file) {
  const int result = file.open(path, freshBlock(plugin), settings::OpenMode::readWrite);
  if (result != 0) throw settingsFailure(plugin, result, path);
}

int storedEntryNamed(const host::PluginLibrary& plugin, const settings::SettingsBlock& block, const std::string& name) {
  const int slot = block.find(name);
  if (slot < 0) throw usageError(plugin.name() + " has no stored setting '" + name + "' (it has " + joined(block.names()) + ")");
  return slot;
}

LiveValues liveValuesOf(const EffectParameters& parameters) {
  LiveValues values{};
  values.sliderValue1 = parameters.slider1;
  values.sliderValue2 = parameters.slider2;
  values.sliderValue3 = parameters.slider3;
  values.texture = {parameters.textureType,   parameters.textureScaling, parameters.textureRelief,
                    parameters.textureInvert, parameters.lightPosition,  {}};
  std::memcpy(values.texture.path, parameters.texturePath, sizeof values.texture.path);
  values.texture.path[texturePathBytes - 1] = '\0';
  return values;
}

void storeIntoParameters(const LiveValues& values, EffectParameters& parameters) {
  parameters.slider1 = values.sliderValue1;
  parameters.slider2 = values.sliderValue2;
  parameters.slider3 = values.sliderValue3;
  parameters.textureType = values.texture.type;
  parameters.textureScaling = values.texture.scaling;
  parameters.textureRelief = values.texture.relief;
  parameters.textureInvert = values.texture.invert;
  parameters.lightPosition = values.texture.lightPosition;
  std::memcpy(parameters.texturePath, values.texture.path, sizeof parameters.texturePath);
}

void applyStoredSetting(const host::PluginLibrary& plugin, const std::string& name, EffectParameters& parameters) {
  const settings::SettingsBlock block = readStoredSettings(plugin, settingsFilePath(plugin));
  const int slot = storedEntryNamed(plugin, block, name);
  LiveValues values = liveValuesOf(parameters);
  block.load(slot, values);
  storeIntoParameters(values, parameters);
}

}  // namespace tessary::cli
