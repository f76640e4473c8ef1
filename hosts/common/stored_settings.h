// A native host's side of a collection's stored-settings file, the same
// file the Windows plug-ins keep beside themselves: where it lives, the
// plug-in's fresh block, the plug-in's own words for a failure, and an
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
// The plug-in's message for error `code`, or a plain description of it.
std::string settingsMessage(const PluginLibrary& plugin, int code);

// The values of a run <-> the values an entry stores.
LiveValues liveValuesOf(const EffectParameters& parameters);
void storeIntoParameters(const LiveValues& values, EffectParameters& parameters);

}  // namespace tessary::host
