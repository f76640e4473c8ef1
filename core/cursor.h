// The arrow, the wait cursor and the turning globe that shows a preview is
// being computed.
#pragma once

namespace tessary {

void loadCursors();  // once per process, at the first host call
void showWaitCursor();
// Animating: a negative frame stops and shows the arrow, a frame >= 0 shows
// globe frame mod 7. Not animating: a frame >= 0 starts the animation
// (showing nothing yet); a negative frame does nothing.
void animateCursor(int frame);

}  // namespace tessary
