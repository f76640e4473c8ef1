// The DLL's string table, resources, file path, message boxes and cursors.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/module_instance.h"

namespace tessary::platform {
namespace {
// Set by the library entry when the DLL attaches; every string, resource and cursor lookup below
// searches the module it names.
HINSTANCE instance = nullptr;
}  // namespace

void setModuleInstance(HINSTANCE moduleHandle) { instance = moduleHandle; }
HINSTANCE moduleInstance() { return instance; }

int loadString(unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Cleared first so the caller gets an empty string, not leftover bytes, when LoadStringA finds
  // no such id and returns 0.
  buffer[0] = '\0';
  return LoadStringA(instance, id, buffer, size);
}

// Returns {nullptr, 0} when the resource is absent or cannot be loaded; the bytes stay inside the
// loaded module and are never freed here.
RawResource findResource(const char* type, unsigned id) {
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return {nullptr, 0};
  HGLOBAL loaded = LoadResource(instance, found);
  if (loaded == nullptr) return {nullptr, 0};
  return {static_cast<const std::uint8_t*>(LockResource(loaded)),
          static_cast<std::uint32_t>(SizeofResource(instance, found))};
}

bool modulePath(char* buffer, std::size_t size) {
  DWORD length = GetModuleFileNameA(instance, buffer, static_cast<DWORD>(size));
  // GetModuleFileNameA returns the full buffer size when it truncates and 0 on failure, so only a
  // length strictly below size means a whole path.
  return length > 0 && length < size;
}

int showMessageBox(const char* text, MessageIcon icon) {
  UINT style = MB_OK | (icon == MessageIcon::hand ? MB_ICONHAND : MB_ICONEXCLAMATION);
  // A null caption makes Windows use its default "Error" title; the active window owns the box.
  return MessageBoxA(GetActiveWindow(), text, nullptr, style);
}

CursorHandle loadSystemCursor(SystemCursor which) {
  return LoadCursorA(nullptr, which == SystemCursor::arrow ? IDC_ARROW : IDC_WAIT);
}

CursorHandle loadModuleCursor(const char* name) { return LoadCursorA(instance, name); }

void setCursor(CursorHandle cursor) { SetCursor(static_cast<HCURSOR>(cursor)); }

}  // namespace tessary::platform
