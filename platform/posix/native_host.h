// What a native host (the tessary command line, the test harness) can tell
// the platform layer of a plug-in library: where its messages go.
#pragma once

namespace tessary::platform {

// Receives the text of every message box; icon is 0 for hand, 1 for exclamation.
using MessageHandler = void (*)(const char* text, int icon, void* context);
void setMessageHandler(MessageHandler handler, void* context);

}  // namespace tessary::platform
