// The welmor plug-in's effect: texture relief only.
#pragma once

#include "core/effect.h"

namespace tessary {
extern const Effect welmorEffect;
}  // namespace tessary
