// The Nimbrel effect, which the plug-in's entry point drives.
#pragma once

#include "core/effect.h"

namespace tessary {
extern const Effect nimbrelEffect;
}  // namespace tessary
