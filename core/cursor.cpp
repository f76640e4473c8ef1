/*
 * Keeps the process's cursor handles in one file-local struct filled by loadCursors, and switches
 * the platform cursor between them. animateCursor's flag makes the first non-negative frame only
 * arm the animation, and a negative frame end it with the arrow.
 */
#include "core/cursor.h"

#include "platform/platform.h"

namespace tessary {
namespace {

struct Cursors {
  platform::CursorHandle arrow = nullptr, wait = nullptr;
  platform::CursorHandle globe[7] = {};
  bool animating = false;
};

Cursors cursors;

}  // namespace

void loadCursors() {
  cursors.arrow = platform::loadSystemCursor(platform::SystemCursor::arrow);
  cursors.wait = platform::loadSystemCursor(platform::SystemCursor::wait);
  const char* const names[] = {"GLOBE1", "GLOBE2", "GLOBE3", "GLOBE4", "GLOBE5", "GLOBE6", "GLOBE7"};
  for (int i = 0; i < 7; ++i) cursors.globe[i] = platform::loadModuleCursor(names[i]);
}

void showWaitCursor() { platform::setCursor(cursors.wait); }

void animateCursor(int frame) {
  if (!cursors.animating) {
    if (frame >= 0) cursors.animating = true;
    return;
  }
  if (frame < 0) {
    cursors.animating = false;
    platform::setCursor(cursors.arrow);
  } else {
    // Frame 9 shows globe[2].
    platform::setCursor(cursors.globe[frame % 7]);
  }
}

}  // namespace tessary
