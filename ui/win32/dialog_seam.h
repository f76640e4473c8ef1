// The dialogs of the Windows build, handed to the dispatcher when the
// library is loaded.
#pragma once

namespace tessary::ui {

void installDialogs();

}  // namespace tessary::ui
