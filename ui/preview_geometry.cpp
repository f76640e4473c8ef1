/*
 * Keeps the layout of the three preview views in one PreviewGeometry that every call receives.
 * startGeometry comes first, then each view's first paint fills in its part; the source view's
 * marker is mapped into the fitted rectangle the reduced view computed. Each set-up may clear
 * panningAllowed, and only startGeometry ever sets it. While panning is allowed, drags move the
 * region inside the area and re-place the marker.
 */
#include "ui/preview_geometry.h"

#include <algorithm>

namespace tessary::ui {
namespace {

// Below this size the fitted rectangle is too small to show a marker.
constexpr std::int32_t kSmallestPannedView = 19;
// A marker smaller than this is drawn enlarged around its centre.
constexpr std::int32_t kSmallestMarker = 15;
// The area must exceed a view by this much to be worth panning.
constexpr std::int32_t kPanMargin = 4;
constexpr std::int32_t kFrameWidth = 3;

// Takes the offset from the start, scales it by toSize / fromSize and rounds half up: mapping 1000
// image pixels onto 250, v = 500 gives 0.25 × 500 + 0.5, which becomes 125.
std::int32_t mapAxis(std::int32_t v, std::int32_t fromStart, std::int32_t fromSize, std::int32_t toStart,
                     std::int32_t toSize) {
  const float ratio = float(std::int16_t(toSize)) / float(std::int16_t(fromSize));
  return static_cast<std::int32_t>(double(ratio) * (v - fromStart) + 0.5) + toStart;
}

bool tooSmallToPan(const PreviewGeometry& g, std::int32_t clientWidth, std::int32_t clientHeight) {
  // Panning needs the area at least 4 pixels larger than the view on both axes, so a 203-pixel
  // area under a 200-pixel view is too small.
  return g.area.width() < clientWidth + kPanMargin || g.area.height() < clientHeight + kPanMargin;
}

Rect32 enlargedMarker(const Rect32& marker) {
  const std::int32_t smaller = std::min(marker.width(), marker.height());
  if (smaller >= kSmallestMarker) return marker;
  // A side under 15 grows both ways by half the shortfall, and the other side grows by the same
  // amount: a 6-pixel side grows 4 on each edge to 14, a 5-pixel side grows 5 to 15.
  const std::int32_t grow = (kSmallestMarker - smaller) / 2;
  return {marker.left - grow, marker.top - grow, marker.right + grow, marker.bottom + grow};
}

void placeMarker(PreviewGeometry& g) {
  g.marker = mapRect(g.region, g.area, g.fitted);
  g.drawnMarker = enlargedMarker(g.marker);
}

// The pointer may take the marker's centre no closer to the fitted
// rectangle's edge than half the drawn marker and a pixel.
void setDragLimits(PreviewGeometry& g) {
  const std::int32_t dx = g.drawnMarker.width() / 2 + 1, dy = g.drawnMarker.height() / 2 + 1;
  g.dragLimits = {g.fitted.left + dx, g.fitted.top + dy, g.fitted.right - dx, g.fitted.bottom - dy};
}

}  // namespace

Point mapPoint(Point p, const Rect32& from, const Rect32& to) {
  return {mapAxis(p.x, from.left, from.width(), to.left, to.width()),
          mapAxis(p.y, from.top, from.height(), to.top, to.height())};
}

Rect32 mapRect(const Rect32& r, const Rect32& from, const Rect32& to) {
  const Point topLeft = mapPoint({r.left, r.top}, from, to);
  const Point bottomRight = mapPoint({r.right, r.bottom}, from, to);
  return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

PreviewGeometry startGeometry(const Rect32& area) {
  PreviewGeometry g;
  g.area = area;
  g.available = !area.empty();
  g.panningAllowed = g.available;
  return g;
}

void setUpReducedView(PreviewGeometry& g, std::int32_t clientWidth, std::int32_t clientHeight) {
  if (!g.available) return;
  const float widthRatio = float(g.area.width()) / float(clientWidth);
  const float heightRatio = float(g.area.height()) / float(clientHeight);
  const float scale = std::max(widthRatio, heightRatio);
  std::int32_t width = clientWidth, height = clientHeight;
  // Below 1 the whole area fits and is shown unscaled. Otherwise the axis with the larger ratio
  // keeps the client size and the other shrinks by the same scale: a 1000 x 500 area in a 200 x
  // 200 view gives scale 5 and a 200 x 100 fitted rectangle.
  if (scale < 1.0f) {
    width = g.area.width();
    height = g.area.height();
  } else if (widthRatio > heightRatio) {
    height = static_cast<std::int32_t>(float(g.area.height()) / scale);
  } else {
    width = static_cast<std::int32_t>(float(g.area.width()) / scale);
  }
  g.fitted = {0, 0, width, height};
  // The fitted rectangle always starts at the view's origin; with a side under 19 pixels it cannot
  // show a marker, so panning is turned off.
  if (width < kSmallestPannedView || height < kSmallestPannedView) g.panningAllowed = false;
}

bool setUpSourceView(PreviewGeometry& g, std::int32_t clientWidth, std::int32_t clientHeight) {
  if (!g.available) return false;
  const std::int32_t width = std::min(clientWidth, g.area.width());
  const std::int32_t height = std::min(clientHeight, g.area.height());
  if (tooSmallToPan(g, clientWidth, clientHeight)) {
    g.region = {g.area.left, g.area.top, g.area.left + width, g.area.top + height};
    g.panningAllowed = false;
    return false;
  }
  // The region is centred: in an area from 0 to 1000 with a 200-pixel view it spans 400 to 600.
  const std::int32_t left = g.area.left + g.area.width() / 2 - width / 2;
  const std::int32_t top = g.area.top + g.area.height() / 2 - height / 2;
  g.region = {left, top, left + width, top + height};
  // This reads the fitted rectangle and panning flag left by setUpReducedView, so the marker lands
  // correctly only when that set-up ran first.
  if (!g.panningAllowed) return false;
  placeMarker(g);
  setDragLimits(g);
  return true;
}

void setUpResultView(PreviewGeometry& g, std::int32_t clientWidth, std::int32_t clientHeight) {
  if (!g.available) return;
  g.resultWidth = std::min(clientWidth, g.area.width());
  g.resultHeight = std::min(clientHeight, g.area.height());
  if (tooSmallToPan(g, clientWidth, clientHeight)) g.panningAllowed = false;
}

Rect32 previewRegion(const PreviewGeometry& g) {
  return {g.region.left, g.region.top, g.region.left + std::min(g.region.width(), g.resultWidth),
          g.region.top + std::min(g.region.height(), g.resultHeight)};
}

bool grabsMarker(const PreviewGeometry& g, Point p) { return g.panningAllowed && contains(g.drawnMarker, p); }

void dragMarkerTo(PreviewGeometry& g, Point pointer) {
  if (!g.panningAllowed) return;
  // The max keeps each clamp's upper bound from falling below its lower one when the drawn marker
  // nearly fills the fitted rectangle, which std::clamp does not allow.
  const Point centre{std::clamp(pointer.x, g.dragLimits.left, std::max(g.dragLimits.left, g.dragLimits.right - 1)),
                     std::clamp(pointer.y, g.dragLimits.top, std::max(g.dragLimits.top, g.dragLimits.bottom - 1))};
  const Point image = mapPoint(centre, g.fitted, g.area);
  // The region keeps its size and is centred on the mapped point, then held inside the area: with
  // an area from 0 to 1000 and a 200-wide region, a centre at 950 gives left 850, held to 800.
  const std::int32_t width = g.region.width(), height = g.region.height();
  // Rounding must never take the region outside the pixels the views read.
  const std::int32_t left = std::clamp(image.x - width / 2, g.area.left, g.area.right - width);
  const std::int32_t top = std::clamp(image.y - height / 2, g.area.top, g.area.bottom - height);
  g.region = {left, top, left + width, top + height};
  placeMarker(g);
}

std::array<Rect32, 4> markerFrame(const Rect32& m) {
  constexpr std::int32_t w = kFrameWidth;
  return {Rect32{m.left, m.top, m.right, m.top + w}, Rect32{m.left, m.bottom - w, m.right, m.bottom},
          Rect32{m.left, m.top + w, m.left + w, m.bottom - w}, Rect32{m.right - w, m.top + w, m.right, m.bottom - w}};
}

}  // namespace tessary::ui
