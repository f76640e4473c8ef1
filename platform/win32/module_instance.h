// The module instance of the plug-in DLL, stored by its library entry.
#pragma once

#include <windows.h>

namespace tessary::platform {

void setModuleInstance(HINSTANCE instance);
HINSTANCE moduleInstance();

}  // namespace tessary::platform
