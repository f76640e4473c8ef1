// The dranth plug-in's effect: two-colour crayon on a textured sheet.
#pragma once

#include "core/effect.h"

namespace tessary {
extern const Effect dranthEffect;
}  // namespace tessary
