// tessary's side of a collection's stored-settings file, the same file the
// Windows plug-ins keep beside themselves: where it lives, reading a
// plug-in's block, its failures as tessary reports them, and moving an
// entry's values to and from a run's parameter block.
#pragma once

#include <string>

#include "core/effect_parameters.h"
#include "hosts/common/plugin_library.h"
#include "hosts/common/stored_settings.h"
#include "hosts/tessary/failure.h"
#include "ui/settings_file.h"

namespace tessary::cli {

// $TESSARY_SETTINGS_DIR when set, else $XDG_CONFIG_HOME/tessary, else
// ~/.config/tessary; throws a usage Failure when none can be told.
std::string settingsDirectory();
// The plug-in's collection file ("Tomex2.set", its string 101) there.
std::string settingsFilePath(const host::PluginLibrary& plugin);

// The plug-in's block as stored, without writing anything: an absent file
// or block gives the defaults entry alone. Throws a usage Failure printing
// the plug-in's own message (322, 304).
settings::SettingsBlock readStoredSettings(const host::PluginLibrary& plugin, const std::string& path);

// A usage Failure printing the plug-in's message for error `code`, and the
// file it concerns when one is given.
Failure settingsFailure(const host::PluginLibrary& plugin, int code, const std::string& path = {});

// The slot of the used entry named exactly `name`; throws a usage Failure
// naming the entries there are when there is none.
int storedEntryNamed(const host::PluginLibrary& plugin, const settings::SettingsBlock& block, const std::string& name);
// That Failure, for the block as stored in `path`.
Failure noStoredEntry(const host::PluginLibrary& plugin, const std::string& path, const std::string& name);

using host::liveValuesOf;
using host::storeIntoParameters;

// --setting NAME: the entry of that exact name over `parameters`; throws a
// usage Failure when the plug-in has no such entry.
void applyStoredSetting(const host::PluginLibrary& plugin, const std::string& name, EffectParameters& parameters);

}  // namespace tessary::cli
