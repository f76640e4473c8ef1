// A native host's side of a collection's stored-settings file, the same
// file the Windows plug-ins keep beside themselves: where it lives, the
// plug-in's fresh block, reading it and saving or removing a named entry
// under the file's lock, the plug-in's own words for a failure, and an
// entry's values to and from a run's parameter block.
#pragma once

#include <optional>
#include <string>

#include "core/effect_parameters.h"
#include "hosts/common/plugin_library.h"
#include "ui/settings_file.h"

namespace tessary::host {

// $TESSARY_SETTINGS_DIR when set, else $XDG_CONFIG_HOME/tessary (an
// absolute one), else ~/.config/tessary; nullopt when none can be told.
std::optional<std::string> settingsDirectory();
// The plug-in's collection file name ("Tomex2.set", its string 101); empty
// when the string is missing or not a plain file name.
std::string settingsFileName(const PluginLibrary& plugin);
// The block a plug-in starts with: its defaults entry alone.
settings::SettingsBlock freshSettingsBlock(const PluginLibrary& plugin);
// The name of entry 0 (string 102, "Defaults").
std::string defaultsSettingName(const PluginLibrary& plugin);
// Creates the folder of the file at `path` as needed; the reason when it
// cannot be created, else empty.
std::string createSettingsFolder(const std::string& path);

// The plug-in's block as stored in the file at `path`, read under the
// file's shared lock: `block` comes in as the plug-in's fresh block and stays
// so when the file or the block is absent. Returns 0 or the file's error
// code (errorSettingsFileVersion, errorSettingsFileAccess).
int readStoredBlock(const std::string& path, settings::SettingsBlock& block);

// What saving a named setting did.
enum class SaveOutcome { saved, replaced, nameTaken, full };
// Stores `values` under `name` in the plug-in's block, read and written
// inside one exclusive lock on the file (created as the plug-in creates
// it): an entry of that name is overwritten only when `replace`, a new name
// takes the first free entry. Returns 0 with what happened, or the file's
// error code (also errorSettingsFileUpdate when the write fails).
int saveStoredSetting(const PluginLibrary& plugin, const std::string& path, const std::string& name,
                      const LiveValues& values, bool replace, SaveOutcome& outcome);
// Frees the entry named `name` inside one exclusive lock on the file;
// `removed` tells whether there was one (without one the file is left as
// it is, or absent). Returns 0 or the file's error code.
int removeStoredSetting(const PluginLibrary& plugin, const std::string& path, const std::string& name, bool& removed);

// The plug-in's message for error `code`, or a plain description of it.
std::string settingsMessage(const PluginLibrary& plugin, int code);

// The values of a run <-> the values an entry stores.
LiveValues liveValuesOf(const EffectParameters& parameters);
void storeIntoParameters(const LiveValues& values, EffectParameters& parameters);

}  // namespace tessary::host
