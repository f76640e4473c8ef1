// The about box the host asks for with selector 0.
#pragma once

#include "platform/platform.h"

namespace tessary::ui {

// Registers the "BMP" class, shows dialog 700 modally over `parent` and
// unregisters the class: 0 once the box was closed, 1 when it could not be shown.
int runAbout(platform::WindowHandle parent);

}  // namespace tessary::ui
