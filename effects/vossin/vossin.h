// The Vossin effect, which the plug-in's entry point drives.
#pragma once

#include "core/effect.h"

namespace tessary {
extern const Effect vossinEffect;
}  // namespace tessary
