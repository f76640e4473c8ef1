// x_window_picture TITLE OUTPUT.png SECONDS: waits up to SECONDS for a
// viewable top-level window called TITLE on $DISPLAY, gives it two seconds
// to finish drawing, and saves what it shows as a PNG. Exit status 0 when
// saved, 1 when no such window appeared.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

// The first viewable window below `parent` whose name is `title`, or 0.
Window findWindow(Display* display, Window parent, const std::string& title) {
  Window root = 0, parentOut = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) && name != nullptr && title == name &&
        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
      found = children[i];
    }
    if (name != nullptr) XFree(name);
    if (found == 0) found = findWindow(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// One colour channel of `pixel` under `mask`, as 0 ... 255.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long maximum = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: x_window_picture TITLE OUTPUT.png SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_window_picture: no display\n");
    return 1;
  }
  Window window = 0;
  for (int tries = std::atoi(argv[3]) * 4; tries > 0 && window == 0; --tries) {
    window = findWindow(display, DefaultRootWindow(display), argv[1]);
    if (window == 0) usleep(250000);
  }
  if (window == 0) {
    std::fprintf(stderr, "x_window_picture: no window \"%s\" appeared\n", argv[1]);
    return 1;
  }
  sleep(2);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  tessary::e2e::Pixels picture(attributes.width, attributes.height, 3);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.at(x, y, 0) = channel(pixel, image->red_mask);
      picture.at(x, y, 1) = channel(pixel, image->green_mask);
      picture.at(x, y, 2) = channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  tessary::e2e::writePng(argv[2], picture);
  return 0;
}
