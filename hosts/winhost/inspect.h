// What a host sees of a plug-in DLL without running it: its exports, its
// registration resources and its strings, printed one per line.
#pragma once

#include <windows.h>

namespace tessary::winhost {

//   export NAME yes|no         for every name a plug-in may export
//   resource TYPE 1 HEX        the bytes of "PIMI", "_QZFM" and "FLTD" id 1 (or "missing")
//   dialog ID yes|no           dialogs 100, 300, 400 and 700
//   bitmap NAME WxHxBITS       the four logos (or "missing")
//   cursor NAME yes|no         the busy cursor's frames GLOBE1 ... GLOBE7
//   texture ID BYTES           the built-in textures 17000 ... 17003 (0: none)
//   string ID TEXT             strings 101 ... 105, 201, 300 ... 325 and 600 that are present
void inspectPlugin(HMODULE plugin);

}  // namespace tessary::winhost
