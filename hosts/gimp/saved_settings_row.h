// The dialog's row of saved settings: the named entries of the collection's
// settings file (the same file and rules as `tessary settings`) to choose
// from, and buttons to save the dialog's values under a name or remove one.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "core/effect_parameters.h"
#include "hosts/common/plugin_library.h"

namespace tessary::gimp {

// The row's widget; choosing an entry loads it into `values` and calls
// `show` so that the controls show what was loaded. Both outlive the row.
GtkWidget* savedSettingsRow(const host::PluginLibrary& plugin, EffectParameters& values, std::function<void()> show);

}  // namespace tessary::gimp
