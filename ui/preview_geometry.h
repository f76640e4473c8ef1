// Where the three preview views put the image: the reduced view's fitted
// rectangle, the region the source and result views show, the marker that
// frames the region in the reduced view, and dragging that marker.
#pragma once

#include <array>
#include <cstdint>

#include "core/preview.h"

namespace tessary::ui {

struct Point {
  std::int32_t x, y;
};

inline bool contains(const Rect32& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Maps a point of rectangle `from` onto rectangle `to`, scaling each axis by
// the ratio of the sides and rounding to the nearest pixel.
Point mapPoint(Point p, const Rect32& from, const Rect32& to);
// Maps a rectangle by its top-left and bottom-right corners.
Rect32 mapRect(const Rect32& r, const Rect32& from, const Rect32& to);

struct PreviewGeometry {
  bool available = false;       // a preview area exists and can be drawn
  bool panningAllowed = false;  // the marker is shown and can be dragged
  Rect32 area{};                // the preview area, image coordinates
  Rect32 fitted{};              // where the reduced image lies in the reduced view
  Rect32 region{};              // what the source view shows, image coordinates
  Rect32 marker{};              // the region mapped into the reduced view
  Rect32 drawnMarker{};         // the marker, enlarged when small
  Rect32 dragLimits{};          // where the pointer may take the marker's centre
  std::int32_t resultWidth = 0, resultHeight = 0;  // the result view's image
};

// Starts the geometry for a new dialog over the preview area `area` (empty
// when there is none).
PreviewGeometry startGeometry(const Rect32& area);

// First paint of the reduced view: fits the area into the client size,
// unscaled when it is smaller.
void setUpReducedView(PreviewGeometry& g, std::int32_t clientWidth, std::int32_t clientHeight);
// First paint of the source view: places the region (centred when the area is
// large enough to pan) and, while panning is allowed, the marker. True when
// the marker is to be drawn.
bool setUpSourceView(PreviewGeometry& g, std::int32_t clientWidth, std::int32_t clientHeight);
// First paint of the result view: sizes the result image.
void setUpResultView(PreviewGeometry& g, std::int32_t clientWidth, std::int32_t clientHeight);

// The region the preview run fills: the region cut to the result image.
Rect32 previewRegion(const PreviewGeometry& g);

// True when a press at `p` in the reduced view starts a drag (and the
// pointer there shows the sizing cursor).
bool grabsMarker(const PreviewGeometry& g, Point p);
// Moves the region so that the marker's centre follows the pointer, kept
// inside the drag limits.
void dragMarkerTo(PreviewGeometry& g, Point pointer);

// The four bands of the 3-pixel frame drawn inside the drawn marker: top,
// bottom, left, right, without overlaps (each pixel is inverted once). A
// drawn marker is never under 14 pixels, so the bands never cross.
std::array<Rect32, 4> markerFrame(const Rect32& drawnMarker);

}  // namespace tessary::ui
