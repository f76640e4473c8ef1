// What a host sees of a plug-in DLL without running it: its exports, its
// registration resources and its strings, printed one per line.
#pragma once

#include <windows.h>

namespace tessary::winhost {

//   export NAME yes|no         for every name a plug-in may export
//   resource TYPE 1 HEX        the bytes of "PIMI", "_QZFM" and "FLTD" id 1 (or "missing")
//   string ID TEXT             strings 201 and 300 ... 325 that are present
void inspectPlugin(HMODULE plugin);

}  // namespace tessary::winhost
