// The probe plug-in of the hosts' tests (see probe.cpp).
#pragma once

#include "core/effect.h"

namespace tessary {

extern const EffectConstants probeConstants;
extern const Effect probeEffect;
extern const Effect probetextureEffect;

}  // namespace tessary
