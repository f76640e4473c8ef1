/*
 * Turns the host's stored-settings calls into the command line's terms. Each error code becomes a
 * usage Failure carrying the plug-in's own message. Looking up a name either yields its slot or
 * throws with the names that exist. The file path joins the settings directory with the plug-in's
 * settings file name, and reading starts from a fresh block filled from that file.
 */
#include "hosts/tessary/stored_settings.h"

#include "core/errors.h"

namespace tessary::cli {
namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  // For example, names a and b give 'a', 'b', and no names give an empty string.
  for (const std::string& name : names) text += (text.empty() ? "'" : ", '") + name + "'";
  return text;
}

Failure noEntryIn(const host::PluginLibrary& plugin, const settings::SettingsBlock& block, const std::string& name) {
  return usageError(plugin.name() + " has no stored setting '" + name + "' (it has " + joined(block.names()) + ")");
}

}  // namespace

std::string settingsDirectory() {
  if (const std::optional<std::string> directory = host::settingsDirectory()) return *directory;
  throw usageError("cannot tell where settings are kept: set TESSARY_SETTINGS_DIR or HOME");
}

std::string settingsFilePath(const host::PluginLibrary& plugin) {
  const std::string name = host::settingsFileName(plugin);
  if (name.empty()) throw settingsFailure(plugin, errorResourceMissing);
  return settingsDirectory() + "/" + name;
}

Failure settingsFailure(const host::PluginLibrary& plugin, int code, const std::string& path) {
  std::string line = host::settingsMessage(plugin, code);
  // The path is appended only when one is given.
  if (!path.empty()) line += " (" + path + ")";
  return usageError(line);
}

settings::SettingsBlock readStoredSettings(const host::PluginLibrary& plugin, const std::string& path) {
  settings::SettingsBlock block = host::freshSettingsBlock(plugin);
  if (const int result = host::readStoredBlock(path, block)) throw settingsFailure(plugin, result, path);
  return block;
}

int storedEntryNamed(const host::PluginLibrary& plugin, const settings::SettingsBlock& block, const std::string& name) {
  const int slot = block.find(name);
  if (slot < 0) throw noEntryIn(plugin, block, name);
  return slot;
}

// Reads the file again so that the message lists the names it holds now.
Failure noStoredEntry(const host::PluginLibrary& plugin, const std::string& path, const std::string& name) {
  return noEntryIn(plugin, readStoredSettings(plugin, path), name);
}

void applyStoredSetting(const host::PluginLibrary& plugin, const std::string& name, EffectParameters& parameters) {
  const settings::SettingsBlock block = readStoredSettings(plugin, settingsFilePath(plugin));
  const int slot = storedEntryNamed(plugin, block, name);
  // The current parameters are loaded over by the slot's values and then written back, so fields
  // the slot does not set keep their values.
  LiveValues values = liveValuesOf(parameters);
  block.load(slot, values);
  storeIntoParameters(values, parameters);
}

}  // namespace tessary::cli
