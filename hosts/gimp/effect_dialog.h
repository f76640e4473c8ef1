// The dialog of an interactive run: the effect's controls, the texture
// settings of a texture effect, and a live preview of the drawable.
#pragma once

#include <libgimp/gimp.h>

#include "hosts/gimp/drawable_filter.h"
#include "hosts/gimp/effect_procedure.h"

namespace tessary::gimp {

// Shows the dialog starting from run.values; true when the user pressed OK,
// with run.values holding the chosen settings.
bool runEffectDialog(EffectRun& run, const ProcedureControls& controls, gint32 drawable, const DrawablePixels& pixels);

}  // namespace tessary::gimp
