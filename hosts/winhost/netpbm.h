// Binary PGM (grey) and PPM (RGB) files with 8-bit samples: the image files
// of winhost, simple to make and compare on the test's side.
#pragma once

#include <string>

#include "hosts/common/filter_run.h"

namespace tessary::winhost {

// False with a reason for anything but a complete P5 or P6 file of maxval 255.
bool readNetpbm(const std::string& path, host::Planes& image, std::string& reason);
bool writeNetpbm(const std::string& path, const host::Planes& image, std::string& reason);

}  // namespace tessary::winhost
