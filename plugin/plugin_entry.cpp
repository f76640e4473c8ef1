// What makes one plug-in: the exported ENTRYPOINT1 and, in the Windows build,
// the library entry that hands the dispatcher its dialogs and texture
// controls. Compiled into each plug-in with TESSARY_EFFECT naming its effect.
// Every call a host makes runs in the standard floating-point state and
// leaves the host's own state as it found it.
#include <cstdint>

#include "core/dispatcher.h"
#include "core/filter_record.h"
#include "plugin/floating_point.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/win32/module_instance.h"
#include "ui/win32/dialog_seam.h"
#if defined(TESSARY_TEXTURE_FAMILY)
#include "texture/win32/texture_dialog.h"
#endif
#define TESSARY_EXPORT
#else
#include "core/framework.h"
#include "platform/platform.h"
#include "plugin/native_exports.h"
#define TESSARY_EXPORT __attribute__((visibility("default")))
#endif

namespace tessary {
extern const Effect TESSARY_EFFECT;
}  // namespace tessary

extern "C" TESSARY_EXPORT void TESSARY_CDECL ENTRYPOINT1(std::int16_t selector, void* record, std::intptr_t* data,
                                                         std::int16_t* result) {
  (void)data;
  const tessary::ScopedFloatingPointState standard;
  tessary::dispatch(tessary::TESSARY_EFFECT, selector, record, result);
}

#if !defined(_WIN32)
extern "C" TESSARY_EXPORT const tessary::EffectConstants* TessaryDescribe() {
  return &tessary::TESSARY_EFFECT.constants;
}

extern "C" TESSARY_EXPORT int TessaryLoadString(unsigned id, char* buffer, int size) {
  return tessary::platform::loadString(id, buffer, size);
}

extern "C" TESSARY_EXPORT void TessarySetMessageHandler(tessary::platform::MessageHandler handler, void* context) {
  tessary::platform::setMessageHandler(handler, context);
}

extern "C" TESSARY_EXPORT int TessaryRowReach() { return tessary::framework.rowReach; }
#endif

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  tessary::platform::setModuleInstance(instance);
  tessary::ui::installDialogs();
#if defined(TESSARY_TEXTURE_FAMILY)
  tessary::installTextureControls();
#endif
  return TRUE;
}
#endif
