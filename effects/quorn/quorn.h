// The quorn plug-in's effect: a grid of tiles with joints and relief.
#pragma once

#include "core/effect.h"

namespace tessary {
extern const Effect quornEffect;
}  // namespace tessary
