/*
 * Reports what a loaded plug-in module contains without calling into it. It checks a fixed list of
 * export names, hex-dumps id 1 of each registration resource type, tests for fixed dialog ids,
 * bitmaps, cursors and TIFF textures, and prints the strings that exist. Every probe writes one
 * line to stdout in a fixed order, so test output can be compared line by line.
 */
#include "hosts/winhost/inspect.h"

#include <cstdio>
#include <initializer_list>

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
  // Each byte becomes two lowercase hex digits, so a 3-byte resource prints as 6 characters.
  for (DWORD i = 0, size = SizeofResource(plugin, found); i < size; ++i) std::printf("%02x", bytes[i]);
  std::printf("\n");
}

// The header of a device-independent bitmap resource: "WxHxBITS".
void printBitmap(HMODULE plugin, const char* name) {
  // A bitmap resource starts directly with its BITMAPINFOHEADER. The size check stops the header
  // fields being read from a resource shorter than the header.
  HRSRC found = FindResourceA(plugin, name, MAKEINTRESOURCEA(2));  // RT_BITMAP
  HGLOBAL loaded = found != nullptr ? LoadResource(plugin, found) : nullptr;
  const auto* header = loaded != nullptr ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
  if (header == nullptr || SizeofResource(plugin, found) < sizeof *header) {
    std::printf("bitmap %s missing\n", name);
    return;
  }
  std::printf("bitmap %s %ldx%ldx%u\n", name, header->biWidth, header->biHeight, header->biBitCount);
}

void printString(HMODULE plugin, unsigned id) {
  char text[1024] = {};
  // LoadStringA returns 0 for an absent string, so missing ids print no line at all rather than an
  // empty one.
  if (LoadStringA(plugin, id, text, sizeof text) > 0) std::printf("string %u %s\n", id, text);
}

}  // namespace

void inspectPlugin(HMODULE plugin) {
  for (const char* name : exportNames) {
    std::printf("export %s %s\n", name, GetProcAddress(plugin, name) != nullptr ? "yes" : "no");
  }
  for (const char* type : registrationTypes) printResource(plugin, type);
  for (int id : {100, 300, 400, 700}) {
    // Resource type 5 is RT_DIALOG. The dialog is only looked up, never created.
    std::printf("dialog %d %s\n", id, FindResourceA(plugin, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5)) ? "yes" : "no");
  }
  for (const char* name : {"QM_MARK", "QM_SMALL", "QM_LOGO", "QM_IMAGE"}) printBitmap(plugin, name);
  for (const char* name : {"GLOBE1", "GLOBE2", "GLOBE3", "GLOBE4", "GLOBE5", "GLOBE6", "GLOBE7"}) {
    std::printf("cursor %s %s\n", name, LoadCursorA(plugin, name) != nullptr ? "yes" : "no");
  }
  for (int id = 17000; id <= 17003; ++id) {
    HRSRC texture = FindResourceA(plugin, MAKEINTRESOURCEA(id), "TIFF");
    // An absent texture prints size 0.
    std::printf("texture %d %lu\n", id, texture != nullptr ? SizeofResource(plugin, texture) : 0ul);
  }
  for (unsigned id = 101; id <= 105; ++id) printString(plugin, id);
  printString(plugin, 201);
  for (unsigned id = 300; id <= 325; ++id) printString(plugin, id);
  printString(plugin, 600);
  std::fflush(stdout);
}

}  // namespace tessary::winhost
