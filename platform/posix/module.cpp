// Strings, resources, the library's own path, message boxes and cursors of a
// native plug-in library. There is no window system: messages go to the host
// through the handler it registers (stderr by default) and cursors are names.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/module_resources.h"
#include "platform/posix/native_host.h"
#include "platform/posix/test_hooks.h"

namespace tessary::platform {
namespace {

// The default handler: it ignores the icon code and the context.
void printMessage(const char* text, int, void*) { std::fprintf(stderr, "%s\n", text); }

// setMessageHandler writes this pair and showMessageBox reads it.
MessageHandler messageHandler = printMessage;
void* messageContext = nullptr;

// A cursor handle is a pointer to one of these names. Entries 0 and 1 serve loadSystemCursor;
// loadModuleCursor returns the table's own pointer for a matching name.
const char* const kCursorNames[] = {"arrow",  "wait",   "GLOBE1", "GLOBE2", "GLOBE3",
                                    "GLOBE4", "GLOBE5", "GLOBE6", "GLOBE7"};
const char* currentCursor = "";
// Holds the names set since the last take, separated by spaces, for example "wait arrow".
std::string cursorsShown;  // every cursor set, for tests

}  // namespace

int loadString(unsigned id, char* buffer, int size) {
  // A terminator is written even when no string matches the id.
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  for (unsigned i = 0; i < moduleStringCount; ++i) {
    if (moduleStrings[i].id != id) continue;
    std::size_t length = std::strlen(moduleStrings[i].text);
    // Truncates to fit: with size 4, a ten-character string copies three characters and returns 3.
    if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, moduleStrings[i].text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  return 0;
}

RawResource findResource(const char* type, unsigned id) {
  for (unsigned i = 0; i < moduleResourceCount; ++i) {
    const ModuleResource& resource = moduleResources[i];
    // Both the numeric id and the type name must match. The first match in table order wins.
    if (resource.id == id && std::strcmp(resource.type, type) == 0) return {resource.data, resource.size};
  }
  return {nullptr, 0};
}

bool modulePath(char* buffer, std::size_t size) {
  Dl_info info{};
  // dladdr on a function of this library yields the file that holds this code.
  if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || info.dli_fname == nullptr) return false;
  std::size_t length = std::strlen(info.dli_fname);
  // The path and its terminator must fit, so a 20-character path needs size 21 or more. Otherwise
  // the call returns false and leaves the buffer untouched.
  if (length + 1 > size) return false;
  std::memcpy(buffer, info.dli_fname, length + 1);
  return true;
}

void setMessageHandler(MessageHandler handler, void* context) {
  // A null handler brings back the stderr printer and drops the context with it.
  messageHandler = handler != nullptr ? handler : printMessage;
  messageContext = handler != nullptr ? context : nullptr;
}

int showMessageBox(const char* text, MessageIcon icon) {
  // A hand icon passes 0 and an exclamation icon passes 1. The handler cannot change the answer,
  // which is always 1.
  messageHandler(text, icon == MessageIcon::hand ? 0 : 1, messageContext);
  return 1;
}

CursorHandle loadSystemCursor(SystemCursor which) {
  return const_cast<char*>(kCursorNames[which == SystemCursor::arrow ? 0 : 1]);
}

CursorHandle loadModuleCursor(const char* name) {
  for (const char* known : kCursorNames) {
    if (std::strcmp(known, name) == 0) return const_cast<char*>(known);
  }
  return nullptr;
}

void setCursor(CursorHandle cursor) {
  // A null cursor is recorded as the empty name.
  currentCursor = cursor != nullptr ? static_cast<const char*>(cursor) : "";
  cursorsShown += cursorsShown.empty() ? "" : " ";
  cursorsShown += currentCursor;
}

namespace test {
const char* currentCursorName() { return currentCursor; }
// Hands back the log and leaves it empty for the next test.
std::string takeCursorsShown() { return std::exchange(cursorsShown, std::string()); }
}  // namespace test

}  // namespace tessary::platform
