// This plug-in's saved settings while its Effect Settings dialog is open:
// the collection's settings file beside the plug-in's own library, opened
// when the dialog starts and written back when it closes.
#pragma once

#include <string>
#include <string_view>

#include "ui/settings_file.h"

namespace tessary {

// What the file keeps of this plug-in, from its constants and texture flag.
settings::SettingsOwner pluginSettingsOwner();
// The plug-in's default values: its three slider defaults and, for the
// texture family, its texture defaults with an empty path.
LiveValues pluginDefaults();

// The settings file `fileName` in the directory of the library at
// `modulePath` (everything up to and including its last path separator);
// empty when the module path has no separator.
std::string settingsPathBeside(std::string_view modulePath, std::string_view fileName);

// The file and this plug-in's block while the dialog is open.
settings::SettingsFile& pluginSettings();
// The name of entry 0 (string 102, "Defaults").
std::string defaultsSettingName();

// Opens the settings file beside the plug-in (string 101 names it) and reads
// this plug-in's block. Returns 0, with the live values set to the defaults
// when the block is new; otherwise the code the dialog ends with
// (errorSettingsFileAccess), after message 302 (string 101 missing) or 322
// (a file of another version) where that applies.
int openPluginSettings();
// The same with the file's path given.
int openPluginSettingsAt(const std::string& path);
// Writes the dialog's changes back if the block was opened (message 306 on
// failure, 307 when a name found no free entry) and forgets the block.
void closePluginSettings();

}  // namespace tessary
