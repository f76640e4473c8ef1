// The window procedures of the three preview views: the reduced view of the
// whole preview area with its draggable marker ("ProxyPict"), and the source
// and result views of the region at one pixel per pixel ("BeforePict",
// "AfterPict").
#include <windows.h>
#include <windowsx.h>
#include <vfw.h>

#include <cstring>

#include "core/framework.h"
#include "core/memory.h"
#include "core/preview.h"
#include "platform/platform.h"
#include "ui/preview_bitmap.h"
#include "ui/win32/dialog_procedures.h"
#include "ui/win32/preview_hooks.h"
#include "ui/win32/preview_state.h"

namespace tessary::ui {

// The one shared view state; beginPreviewDialog resets it for each dialog.
PreviewViews views;

namespace {

constexpr LONG kPixelsPerMetre = 10000;
constexpr int kMessageLeft = 10, kFirstMessageTop = 10, kSecondMessageTop = 30;
// The string ids of the two lines written when there is no preview.
constexpr unsigned kNoMemoryString = 309, kForPreviewString = 310;

// The one buffer every tile of the reduced view passes through.
std::uint8_t tileBuffer[kTileBytes];

// A positive height makes a bottom-up DIB of 24-bit RGB pixels. biSizeImage counts exactly width *
// 3 bytes per row.
BITMAPINFOHEADER bitmapHeader(std::int32_t width, std::int32_t height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(width * height * 3);
  header.biXPelsPerMeter = kPixelsPerMetre;
  header.biYPelsPerMeter = kPixelsPerMetre;
  return header;
}

HWND viewOf(int id) { return GetDlgItem(views.dialog, id); }

// The client rectangle starts at 0,0, so right and bottom are the width and height.
SIZE clientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// Hands the block at the bitmap's top-left to the display service.
void drawBitmap(HDC dc, const Rect32& destination, std::int32_t width, std::int32_t height, BITMAPINFOHEADER& header,
                void* bits) {
  // planDraw gives the clip, the destination and how much of the source to draw. SaveDC and
  // RestoreDC keep the clip from staying on the DC for later drawing.
  const Draw draw = planDraw(destination, width, height, header.biWidth, header.biHeight);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, draw.clip.left, draw.clip.top, draw.clip.right, draw.clip.bottom);
  DrawDibDraw(views.display, dc, draw.destination.left, draw.destination.top, draw.destination.width(),
              draw.destination.height(), &header, bits, 0, 0, draw.sourceWidth, draw.sourceHeight, 0);
  RestoreDC(dc, saved);
}

// Draws rows of `image` one pixel per pixel at the view's top-left.
void drawUnscaled(HDC dc, const PreviewImage& image, std::int32_t column, std::int32_t row, std::int32_t width,
                  std::int32_t height) {
  // Nothing is drawn when there is no image or the region is empty.
  if (image.rows == nullptr || width <= 0 || height <= 0) return;
  // Room below for the rows a draw off the four-pixel grid reaches past the block.
  const std::int32_t bitmapWidth = paddedWidth(width), bitmapHeight = height + bitmapWidth - width;
  // With a width of 10 padded to 12 and a height of 5, the bitmap is 12 by 7 pixels, which takes
  // 252 bytes.
  const std::size_t bytes = static_cast<std::size_t>(bitmapWidth) * bitmapHeight * 3;
  auto* bits = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::int32_t>(bytes)));
  // When the allocation fails the view is left unpainted.
  if (bits == nullptr) return;
  // Zeroing makes the padding and the extra rows black.
  std::memset(bits, 0, bytes);
  copyToBitmap(image.rows, framework.record->planes, column, row, width, height, bits, bitmapWidth, bitmapHeight);
  BITMAPINFOHEADER header = bitmapHeader(bitmapWidth, bitmapHeight);
  drawBitmap(dc, Rect32{0, 0, width, height}, width, height, header, bits);
  freeBlock(bits);
}

void drawReducedImage(HDC dc) {
  const PreviewGeometry& g = views.geometry;
  // Every tile uses the same square header; tile.width and tile.height tell drawBitmap how much of
  // the buffer is picture.
  BITMAPINFOHEADER header = bitmapHeader(kTileSide, kTileSide);
  // Reducing by dropping whole pixels keeps the colours (the default mode
  // would darken the picture by merging dropped pixels into the kept ones).
  SetStretchBltMode(dc, COLORONCOLOR);
  // Each tile is copied into tileBuffer and drawn before the next tile overwrites it.
  for (const Tile& tile : planTiles(g.area.width(), g.area.height(), g.fitted)) {
    copyToBitmap(preview.source.rows, framework.record->planes, tile.column, tile.row, tile.width, tile.height,
                 tileBuffer, kTileSide, kTileSide);
    drawBitmap(dc, tile.destination, tile.width, tile.height, header, tileBuffer);
  }
}

// The marker's frame, inverted: drawing it again erases it.
void invertMarker(HDC dc) {
  // The frame comes from drawnMarker, so inverting it twice at the same place restores the pixels.
  for (const Rect32& band : markerFrame(views.geometry.drawnMarker)) {
    PatBlt(dc, band.left, band.top, band.width(), band.height(), DSTINVERT);
  }
}

// Uses the view's own DC, so the marker can be drawn outside WM_PAINT.
void invertMarkerNow() {
  HWND reduced = viewOf(reducedViewId);
  HDC dc = GetDC(reduced);
  invertMarker(dc);
  ReleaseDC(reduced, dc);
}

// The marker is drawn only once the source view's geometry has been set up.
bool markerShown() { return views.geometry.available && views.geometry.panningAllowed && views.sourceSetUp; }

// The two lines that stand in for the views when there is no preview.
void writeNoPreview(HWND view, HDC dc) {
  // The dialog's font is used when it has one, and the DC's previous font is selected back
  // afterwards.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(view), WM_GETFONT, 0, 0));
  HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  const struct {
    unsigned id;
    int top;
  } lines[] = {{kNoMemoryString, kFirstMessageTop}, {kForPreviewString, kSecondMessageTop}};
  for (const auto& line : lines) {
    char text[256];
    const int length = platform::loadString(line.id, text, sizeof text);
    // A missing string is skipped and the other line is still written.
    if (length > 0) TextOutA(dc, kMessageLeft, line.top, text, length);
  }
  if (previousFont != nullptr) SelectObject(dc, previousFont);
}

// Shows the wait cursor while `draw` runs, then the cursor from before.
template <typename Draw>
void withWaitCursor(Draw draw) {
  // SetCursor returns the cursor it replaced, which is restored after `draw` returns.
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  draw();
  SetCursor(previous);
}

void paintReduced(HWND view, HDC dc) {
  // The first paint sets up the reduced view's geometry.
  setUpViewsThrough(reducedViewId);
  if (!views.geometry.available) {
    writeNoPreview(view, dc);
    return;
  }
  withWaitCursor([dc] { drawReducedImage(dc); });
  // The marker is inverted after the image, because drawing the image covers the pixels it
  // inverted before.
  if (markerShown()) invertMarker(dc);
  // From now on viewNotification may invert the marker onto a drawn image.
  views.reducedPainted = true;
}

void paintSource(HDC dc) {
  setUpViewsThrough(sourceViewId);
  if (!views.geometry.available) return;
  const PreviewGeometry& g = views.geometry;
  // The region is given relative to the area: a region.left of 150 in an area starting at 100
  // gives column 50.
  drawUnscaled(dc, preview.source, g.region.left - g.area.left, g.region.top - g.area.top, g.region.width(),
               g.region.height());
}

void paintResult(HDC dc) {
  setUpViewsThrough(resultViewId);
  // The result is drawn only after a successful Preview run.
  if (!views.geometry.available || !views.resultValid) return;
  withWaitCursor([dc] { drawUnscaled(dc, preview.result, 0, 0, preview.result.width, preview.result.height); });
}

void repaintNow(HWND view) {
  // UpdateWindow paints at once instead of waiting for the next WM_PAINT.
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
}

Point pointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

void moveMarker(Point pointer) {
  // The marker is erased at its old place, moved, drawn at the new one, and the source view
  // repaints to follow the drag.
  invertMarkerNow();
  dragMarkerTo(views.geometry, pointer);
  invertMarkerNow();
  repaintNow(viewOf(sourceViewId));
}

void endDrag(HWND view) {
  // dragging is cleared before the capture is released, so the WM_CAPTURECHANGED that follows
  // finds no drag to end.
  views.dragging = false;
  ReleaseCapture();
  repaintNow(viewOf(sourceViewId));
  // The dialog reacts by telling the button rules that a drag ended.
  SendMessageA(views.dialog, WM_COMMAND, MAKEWPARAM(reducedViewId, regionMovedNotification),
               reinterpret_cast<LPARAM>(view));
}

// Mouse messages of the reduced view; false when the message is not one.
bool handleMouse(HWND view, UINT message, LPARAM lParam) {
  // Dragging is possible only when the geometry allows panning.
  const bool panning = views.geometry.available && views.geometry.panningAllowed;
  switch (message) {
    case WM_SETCURSOR:
      // The class has no cursor, so claiming the client area keeps DefWindowProc from resetting
      // the cursor.
      return LOWORD(lParam) == HTCLIENT;  // the mouse messages below choose it
    case WM_MOUSEMOVE:
      if (views.dragging) {
        moveMarker(pointOf(lParam));
      } else {
        SetCursor(panning && grabsMarker(views.geometry, pointOf(lParam)) ? views.sizingCursor : views.arrowCursor);
      }
      return true;
    case WM_LBUTTONDOWN:
      // A drag cannot start while a preview run is under way.
      if (panning && !views.running && grabsMarker(views.geometry, pointOf(lParam))) {
        views.dragging = true;
        SetCursor(views.sizingCursor);
        SetCapture(view);
      }
      return true;
    case WM_LBUTTONUP:
      if (views.dragging) endDrag(view);
      return true;
    case WM_CAPTURECHANGED:
      // lParam is the window that gains the capture. When another window takes it, the drag ends
      // without telling the dialog.
      views.dragging = views.dragging && reinterpret_cast<HWND>(lParam) == view;
      return true;
    default:
      return false;
  }
}

// BeginPaint and EndPaint always run, so the update region is validated even when nothing is drawn
// after closeDisplay cleared the dialog.
template <typename Paint>
void paintWith(HWND view, Paint paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(view, &ps);
  if (views.dialog != nullptr) paint(dc);
  EndPaint(view, &ps);
}

}  // namespace

// Each flag is set before its set-up, so each view is set up once per dialog. The ids rise 407,
// 408, 409, so asking for 408 sets up the reduced and source views only.
void setUpViewsThrough(int view) {
  PreviewGeometry& g = views.geometry;
  if (!views.reducedSetUp) {
    views.reducedSetUp = true;
    const SIZE size = clientSize(viewOf(reducedViewId));
    setUpReducedView(g, size.cx, size.cy);
  }
  if (view >= sourceViewId && !views.sourceSetUp) {
    views.sourceSetUp = true;
    const SIZE size = clientSize(viewOf(sourceViewId));
    // When the source view's set-up succeeds, the reduced view is told to draw the marker; if it
    // has not been painted yet, its own paint draws it.
    if (setUpSourceView(g, size.cx, size.cy)) SendMessageA(viewOf(reducedViewId), viewNotification, 0, 0);
  }
  if (view >= resultViewId && !views.resultSetUp) {
    views.resultSetUp = true;
    const SIZE size = clientSize(viewOf(resultViewId));
    setUpResultView(g, size.cx, size.cy);
    // The result image is sized by the result view's geometry.
    if (g.available && !createPreviewImage(preview.result, g.resultWidth, g.resultHeight, framework.record->planes)) {
      // Without a result image there is no preview for the rest of the dialog.
      g.available = false;
      // Both views repaint so that they show the no-preview text.
      InvalidateRect(viewOf(reducedViewId), nullptr, TRUE);
      InvalidateRect(viewOf(sourceViewId), nullptr, TRUE);
    }
  }
}

}  // namespace tessary::ui

using tessary::ui::views;

LRESULT CALLBACK tessary::ui::reducedViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    tessary::ui::paintWith(window, [window](HDC dc) { tessary::ui::paintReduced(window, dc); });
    return 0;
  }
  if (message == tessary::ui::viewNotification) {
    if (views.reducedPainted && tessary::ui::markerShown()) tessary::ui::invertMarkerNow();
    return 0;
  }
  // A mouse message is handled only while a dialog owns the views. WM_SETCURSOR returns TRUE to
  // stop further processing; the other mouse messages return 0.
  if (views.dialog != nullptr && tessary::ui::handleMouse(window, message, lParam)) return message == WM_SETCURSOR;
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK tessary::ui::sourceViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    tessary::ui::paintWith(window, [](HDC dc) { tessary::ui::paintSource(dc); });
    return 0;
  }
  if (message == tessary::ui::viewNotification) {
    // The source view repaints at once when notified.
    tessary::ui::repaintNow(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK tessary::ui::resultViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    tessary::ui::paintWith(window, [](HDC dc) { tessary::ui::paintResult(dc); });
    return 0;
  }
  if (message == tessary::ui::viewNotification) {
    // The result view repaints only when it holds a result.
    if (views.resultValid) tessary::ui::repaintNow(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
