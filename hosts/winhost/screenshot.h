// A picture of a window as the screen shows it, saved as a 24-bit BMP file.
#pragma once

#include <windows.h>

#include <string>

namespace tessary::winhost {

bool saveWindowPicture(HWND window, const std::string& path, std::string& reason);

}  // namespace tessary::winhost
