/*
 * Places a plug-in's stored-settings file and reads or changes the plug-in's block in it through
 * settings::SettingsFile. Every function starts from freshSettingsBlock, so a missing file or
 * block behaves like the plug-in's defaults. Saving and removing make their changes inside
 * SettingsFile::change callbacks, and the values move between a run's EffectParameters and the
 * stored LiveValues by field-by-field copies.
 */
#include "hosts/common/stored_settings.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/error_messages.h"

namespace tessary::host {
namespace {

constexpr unsigned settingsFileNameString = 101, defaultsNameString = 102;

// An environment variable's value when it is set and not empty.
const char* environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so HOME="" goes on to the next choice and is never used as
  // a path.
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

std::optional<std::string> settingsDirectory() {
  if (const char* directory = environment("TESSARY_SETTINGS_DIR")) return directory;
  const char* config = environment("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/tessary";  // relative ones are ignored
  if (const char* home = environment("HOME")) return std::string(home) + "/.config/tessary";
  return std::nullopt;
}

std::string settingsFileName(const PluginLibrary& plugin) {
  const std::string name = plugin.string(settingsFileNameString);
  // Names holding '/' and the names "." and ".." are rejected, so joining the name to the settings
  // directory cannot point outside it.
  return name.find('/') == std::string::npos && name != "." && name != ".." ? name : "";
}

settings::SettingsBlock freshSettingsBlock(const PluginLibrary& plugin) {
  const EffectConstants& constants = plugin.constants();
  const settings::SettingsOwner owner{constants.effectNumber, constants.sliderCount, constants.hasTexture};
  return settings::SettingsBlock::fresh(owner, settings::defaultValuesOf(constants), defaultsSettingName(plugin));
}

std::string defaultsSettingName(const PluginLibrary& plugin) { return plugin.string(defaultsNameString); }

std::string createSettingsFolder(const std::string& path) {
  // Creates only the file's parent folder; create_directories reports no error when the folder
  // already exists.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error ? "cannot create " + folder.string() + ": " + error.message() : "";
}

int readStoredBlock(const std::string& path, settings::SettingsBlock& block) {
  std::error_code error;
  // An absent file returns 0 with `block` left fresh. When existence could not be checked, the
  // code carries on so that open reports the error.
  if (!std::filesystem::exists(path, error) && !error) return 0;
  settings::SettingsFile file;
  const int result = file.open(path, block, settings::OpenMode::readOnly);
  // `block` is replaced only on success, so after an error it still holds the fresh block.
  if (result == 0) block = file.block();
  return result;
}

int saveStoredSetting(const PluginLibrary& plugin, const std::string& path, const std::string& name,
                      const LiveValues& values, bool replace, SaveOutcome& outcome) {
  settings::SettingsFile file;
  return file.change(path, freshSettingsBlock(plugin), [&](settings::SettingsBlock& block) {
    const bool exists = block.find(name) >= 0;
    // The name is checked before fullness, so an existing name can still be replaced in a full
    // block while a new name gets `full`.
    outcome = exists ? (replace ? SaveOutcome::replaced : SaveOutcome::nameTaken)
                     : (block.isFull() ? SaveOutcome::full : SaveOutcome::saved);
    // Returning false declines the change for a taken name or a full block, and `outcome` still
    // reports which case it was.
    if (outcome == SaveOutcome::nameTaken || outcome == SaveOutcome::full) return false;
    block.saveAs(name, values);
    return true;
  });
}

int removeStoredSetting(const PluginLibrary& plugin, const std::string& path, const std::string& name, bool& removed) {
  removed = false;
  // A name that is not stored is looked for under the shared lock alone:
  // removing it never creates the file or the plug-in's block.
  settings::SettingsBlock stored = freshSettingsBlock(plugin);
  if (const int result = readStoredBlock(path, stored)) return result;
  if (stored.find(name) < 0) return 0;
  settings::SettingsFile file;
  // The block is read again under the exclusive lock, so `removed` reflects the file as it stands
  // now, even if another process changed it after the first read.
  return file.change(path, freshSettingsBlock(plugin), [&](settings::SettingsBlock& block) {
    removed = block.remove(name);
    return removed;
  });
}

std::string settingsMessage(const PluginLibrary& plugin, int code) {
  const ErrorMessage* message = errorMessageOf(code);
  const std::string text = message != nullptr ? plugin.string(message->stringId) : "";
  // When the code has no message, or the plug-in's string is empty, the text falls back to a plain
  // one: code 7 gives "stored settings: error 7".
  return text.empty() ? "stored settings: error " + std::to_string(code) : text;
}

LiveValues liveValuesOf(const EffectParameters& parameters) {
  LiveValues values{};
  values.sliderValue1 = parameters.slider1;
  values.sliderValue2 = parameters.slider2;
  values.sliderValue3 = parameters.slider3;
  values.texture = {parameters.textureType,   parameters.textureScaling, parameters.textureRelief,
                    parameters.textureInvert, parameters.lightPosition,  {}};
  std::memcpy(values.texture.path, parameters.texturePath, sizeof values.texture.path);
  // Forces a terminator, so the stored path is a C string even when the parameters' path fills
  // every byte.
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

}  // namespace tessary::host
