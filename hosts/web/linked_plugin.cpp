// A wasm module has no dynamic loader: the one plug-in linked into it is
// found the way the native hosts find a library, as lib<name>.so in the
// plug-in folder the page's host names, and its exports are resolved here.
// The hosts' loader is compiled for this build with its dl calls renamed to
// these (hosts/web/CMakeLists.txt).
#include <cstdint>
#include <cstring>

#include "plugin/native_exports.h"

extern "C" {
void ENTRYPOINT1(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result);
const tessary::EffectConstants* TessaryDescribe();
int TessaryLoadString(unsigned id, char* buffer, int size);
void TessarySetMessageHandler(tessary::platform::MessageHandler handler, void* context);
int TessaryRowReach();

namespace {
int linkedModule;  // its address is the handle of the linked plug-in
const char* lastError = nullptr;
}  // namespace

void* linkedDlopen(const char*, int) { return &linkedModule; }

void* linkedDlsym(void* handle, const char* name) {
  if (handle != &linkedModule) return nullptr;
  if (std::strcmp(name, "ENTRYPOINT1") == 0) return reinterpret_cast<void*>(&ENTRYPOINT1);
  if (std::strcmp(name, tessary::describeExport) == 0) return reinterpret_cast<void*>(&TessaryDescribe);
  if (std::strcmp(name, tessary::loadStringExport) == 0) return reinterpret_cast<void*>(&TessaryLoadString);
  if (std::strcmp(name, tessary::setMessageHandlerExport) == 0) {
    return reinterpret_cast<void*>(&TessarySetMessageHandler);
  }
  if (std::strcmp(name, tessary::rowReachExport) == 0) return reinterpret_cast<void*>(&TessaryRowReach);
  lastError = "no such export";
  return nullptr;
}

int linkedDlclose(void*) { return 0; }

char* linkedDlerror() {
  const char* error = lastError;
  lastError = nullptr;
  return const_cast<char*>(error);
}
}
