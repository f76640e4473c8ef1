/*
 * Finds the running plug-in's settings file beside its library, named by string 101, and opens it
 * into one file-scope SettingsFile, read-write, with a fresh block of the effect's defaults named
 * by string 102. pluginSettings returns that same object until closePluginSettings writes it back
 * and closes it.
 */
#include "ui/plugin_settings.h"

#include <cstring>

#include "core/errors.h"
#include "platform/platform.h"

namespace tessary {
namespace {

constexpr unsigned settingsFileNameString = 101;
constexpr unsigned defaultsNameString = 102;

// Shared by pluginSettings, openPluginSettingsAt and closePluginSettings.
settings::SettingsFile openedSettings;

// String `id` of the module; false when it is missing.
bool moduleString(unsigned id, std::string& text) {
  char buffer[256];
  if (platform::loadString(id, buffer, sizeof buffer) <= 0) return false;
  text = buffer;
  return true;
}

}  // namespace

settings::SettingsOwner pluginSettingsOwner() {
  // Reads framework.effect without a check, so an effect must be set before this is called.
  const EffectConstants& constants = framework.effect->constants;
  return {constants.effectNumber, constants.sliderCount, framework.textureFlag};
}

LiveValues pluginDefaults() { return settings::defaultValuesOf(framework.effect->constants); }

std::string settingsPathBeside(std::string_view modulePath, std::string_view fileName) {
  // For "lib/fx.so" and "a.ini" this keeps "lib/" and gives "lib/a.ini"; a path without a slash or
  // backslash gives an empty string, which callers treat as failure.
  const std::size_t separator = modulePath.find_last_of("\\/");
  if (separator == std::string_view::npos) return {};
  return std::string(modulePath.substr(0, separator + 1)) + std::string(fileName);
}

settings::SettingsFile& pluginSettings() { return openedSettings; }

std::string defaultsSettingName() {
  std::string name;
  moduleString(defaultsNameString, name);
  return name;
}

int openPluginSettings() {
  std::string fileName;
  if (!moduleString(settingsFileNameString, fileName)) {
    showError(errorResourceMissing);
    // A missing name string shows its own message, yet still reports a file-access error.
    return errorSettingsFileAccess;
  }
  char module[1024];
  if (!platform::modulePath(module, sizeof module)) return errorSettingsFileAccess;
  const std::string path = settingsPathBeside(module, fileName);
  if (path.empty()) return errorSettingsFileAccess;
  return openPluginSettingsAt(path);
}

int openPluginSettingsAt(const std::string& path) {
  std::string defaultsName;
  if (!moduleString(defaultsNameString, defaultsName)) return errorSettingsFileAccess;
  const LiveValues defaults = pluginDefaults();
  const settings::SettingsBlock fresh = settings::SettingsBlock::fresh(pluginSettingsOwner(), defaults, defaultsName);
  const int result = openedSettings.open(path, fresh, settings::OpenMode::readWrite);
  // A version mismatch is shown here, then reported like any other non-zero result as
  // errorSettingsFileAccess.
  if (result == errorSettingsFileVersion) showError(errorSettingsFileVersion);
  if (result != 0) return errorSettingsFileAccess;
  if (openedSettings.blockIsNew()) {
    // A plug-in without a block opens its dialog showing its defaults.
    live.sliderValue1 = defaults.sliderValue1;
    live.sliderValue2 = defaults.sliderValue2;
    live.sliderValue3 = defaults.sliderValue3;
    if (framework.textureFlag) live.texture = defaults.texture;
  }
  return 0;
}

void closePluginSettings() {
  if (!openedSettings.isOpen()) return;
  // A write-back problem is shown, but the file is closed all the same.
  if (const int problem = openedSettings.writeBack()) showError(problem);
  openedSettings.close();
}

}  // namespace tessary
