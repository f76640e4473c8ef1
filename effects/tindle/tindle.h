// The tindle plug-in's effect: two-tone shapes pressed into a fibrous sheet.
#pragma once

#include "core/effect.h"

namespace tessary {
extern const Effect tindleEffect;
}  // namespace tessary
