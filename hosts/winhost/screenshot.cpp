/*
 * Captures what the screen shows under a window: the whole window rectangle as a 24-bit BMP, or
 * the client area as a PPM. Both go through captureScreen, which copies the screen region into a
 * memory bitmap with BitBlt and reads it back with GetDIBits as bottom-up BGR rows, each padded to
 * four bytes. saveWindowPicture writes those rows unchanged after the BMP headers.
 * saveClientPixels flips them to top-down order and swaps blue and red before calling writeNetpbm.
 */
#include "hosts/winhost/screenshot.h"

#include <cstdio>
#include <vector>

#include "hosts/winhost/netpbm.h"

namespace tessary::winhost {
namespace {

// Rows bottom-up, each padded to four bytes, as BMP keeps them.
bool writeBmp(const std::string& path, int width, int height, const std::vector<BYTE>& rows) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(rows.size());
  file.bfType = 0x4D42;  // "BM"
  // The pixel rows start right after the two headers, with no colour table between them, since a
  // 24-bit BI_RGB bitmap has none.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
            std::fwrite(rows.data(), 1, rows.size(), out) == rows.size();
  return std::fclose(out) == 0 && ok;
}

// The screen's pixels under `area` (screen coordinates), rows bottom-up as a
// 24-bit BMP keeps them.
bool captureScreen(const RECT& area, std::vector<BYTE>& rows) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, previous);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Each row is padded to a multiple of four bytes, matching how GetDIBits lays out 24-bit rows:
  // width 5 gives 15 bytes, rounded up to 16.
  rows.assign(static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * height, 0);
  // GetDIBits returns the number of rows it copied, so any count short of height counts as
  // failure.
  const bool got = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), rows.data(), &info, DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return got;
}

}  // namespace

bool saveWindowPicture(HWND window, const std::string& path, std::string& reason, bool repaint) {
  RECT area{};
  GetWindowRect(window, &area);
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) {
    reason = "the window has no area to picture";
    return false;
  }
  // RDW_UPDATENOW paints before RedrawWindow returns, so the copy that follows sees the fresh
  // drawing.
  if (repaint) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::vector<BYTE> rows;
  if (!captureScreen(area, rows) || !writeBmp(path, width, height, rows)) {
    reason = "cannot save a picture of the window to " + path;
    return false;
  }
  return true;
}

bool saveClientPixels(HWND window, const std::string& path, std::string& reason) {
  RECT client{};
  GetClientRect(window, &client);
  // Converts the client rectangle's two corners into screen coordinates, which is what
  // captureScreen expects.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const int width = client.right - client.left, height = client.bottom - client.top;
  std::vector<BYTE> rows;
  if (width <= 0 || height <= 0 || !captureScreen(client, rows)) {
    reason = "cannot read the pixels of the window";
    return false;
  }
  host::Planes image(width, height, 3);
  const std::size_t stride = rows.size() / height;
  for (int y = 0; y < height; ++y) {
    // The buffer holds the bottom row first, so image row y is read from buffer row height - 1 -
    // y.
    const BYTE* in = rows.data() + (height - 1 - y) * stride;
    std::uint8_t* out = image.row(y);
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return writeNetpbm(path, image, reason);
}

}  // namespace tessary::winhost
