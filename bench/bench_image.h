// The benchmark's picture: a deterministic 4000 x 3000 RGB image with soft
// gradients, hard-edged discs and sensor-like noise, as a photograph has.
#pragma once

#include <string>

#include "tests/harness/test_host.h"

namespace tessary::bench {

constexpr int imageWidth = 4000, imageHeight = 3000;

const testkit::Image& benchImage();
// Writes the picture as a binary PPM for the peer programs.
bool writePpm(const testkit::Image& image, const std::string& path);

}  // namespace tessary::bench
