// What the three preview views and the Effect Settings dialog share while the
// dialog is open (one dialog at a time, on the host's thread).
#pragma once

#include <windows.h>
#include <vfw.h>

#include "core/preview.h"
#include "ui/preview_geometry.h"

namespace tessary::ui {

enum PreviewViewId { reducedViewId = 407, sourceViewId = 408, resultViewId = 409, previewButtonId = 412 };

// The private notification each view answers: the reduced view draws the
// marker, the source view repaints, the result view repaints when it holds a
// result.
constexpr UINT viewNotification = WM_USER;

struct PreviewViews {
  HWND dialog = nullptr;
  PreviewGeometry geometry;
  bool reducedSetUp = false, sourceSetUp = false, resultSetUp = false;
  bool reducedPainted = false;  // the marker can be drawn on it
  bool dragging = false;
  bool resultValid = false;
  bool running = false;  // a preview run is under way
  HDRAWDIB display = nullptr;
  HCURSOR sizingCursor = nullptr, arrowCursor = nullptr;
  // A run writes here and is swapped with the shown result only on success,
  // so a failed run leaves the old result in view.
  PreviewImage spareResult;
};

extern PreviewViews views;

// Sets up the geometry of the views not yet set up, up to `view`, in the
// order reduced, source, result (each builds on the one before).
void setUpViewsThrough(int view);

}  // namespace tessary::ui
