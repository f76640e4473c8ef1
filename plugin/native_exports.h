// What a native plug-in library tells the hosts of the native build besides
// ENTRYPOINT1: its constants, its own strings, and where its messages go.
// The Windows DLLs export none of this.
#pragma once

#include "core/effect.h"
#include "platform/posix/native_host.h"

extern "C" {
// The plug-in's constants: name, controls, ranges, defaults, flags.
using TessaryDescribeFunction = const tessary::EffectConstants* (*)();
// String `id` of the plug-in's string table into buffer (at most size - 1
// characters, always terminated); returns the length, 0 when absent.
using TessaryLoadStringFunction = int (*)(unsigned id, char* buffer, int size);
// Every message box text of the plug-in goes to `handler`.
using TessarySetMessageHandlerFunction = void (*)(tessary::platform::MessageHandler handler, void* context);
// How many rows above and below an output row the effect reads, as worked
// out by the last prepare call; -1 when its rows are not local.
using TessaryRowReachFunction = int (*)();
}

namespace tessary {
constexpr const char* describeExport = "TessaryDescribe";
constexpr const char* loadStringExport = "TessaryLoadString";
constexpr const char* setMessageHandlerExport = "TessarySetMessageHandler";
constexpr const char* rowReachExport = "TessaryRowReach";
}  // namespace tessary
