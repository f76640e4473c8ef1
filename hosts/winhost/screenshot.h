// Pictures of a window as the screen shows it: the whole window as a 24-bit
// BMP file for people, a client area as a PPM file for tests.
#pragma once

#include <windows.h>

#include <string>

namespace tessary::winhost {

// With `repaint` the window is redrawn first; without it the picture is what
// the screen shows at this moment.
bool saveWindowPicture(HWND window, const std::string& path, std::string& reason, bool repaint = true);
// The client area of `window` as the screen shows it, as a binary PPM file.
bool saveClientPixels(HWND window, const std::string& path, std::string& reason);

}  // namespace tessary::winhost
