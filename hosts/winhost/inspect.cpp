#include "hosts/winhost/inspect.h"

#include <cstdio>

namespace tessary::winhost {
namespace {

const char* const exportNames[] = {"AboutDialogProc", "AfterPictWndProc",  "BeforePictWndProc",
                                   "DoParameters",    "DoSettings",        "DrawBMPProc",
                                   "ENTRYPOINT1",     "ProxyPictWndProc",  "TextureDialogProc"};
const char* const registrationTypes[] = {"PIMI", "_QZFM", "FLTD"};

void printResource(HMODULE plugin, const char* type) {
  HRSRC found = FindResourceA(plugin, MAKEINTRESOURCEA(1), type);
  HGLOBAL loaded = found != nullptr ? LoadResource(plugin, found) : nullptr;
  const auto* bytes = loaded != nullptr ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  if (bytes == nullptr) {
    std::printf("resource %s 1 missing\n", type);
    return;
  }
  std::printf("resource %s 1 ", type);
  for (DWORD i = 0, size = SizeofResource(plugin, found); i < size; ++i) std::printf("%02x", bytes[i]);
  std::printf("\n");
}

void printString(HMODULE plugin, unsigned id) {
  char text[1024] = {};
  if (LoadStringA(plugin, id, text, sizeof text) > 0) std::printf("string %u %s\n", id, text);
}

}  // namespace

void inspectPlugin(HMODULE plugin) {
  for (const char* name : exportNames) {
    std::printf("export %s %s\n", name, GetProcAddress(plugin, name) != nullptr ? "yes" : "no");
  }
  for (const char* type : registrationTypes) printResource(plugin, type);
  printString(plugin, 201);
  for (unsigned id = 300; id <= 325; ++id) printString(plugin, id);
  std::fflush(stdout);
}

}  // namespace tessary::winhost
