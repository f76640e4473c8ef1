// Rows of an image (grey, grey + alpha, RGB, RGBA) turned into the planes a
// plug-in filters, and back: grey from grey (and from RGB filtered as grey,
// as (R + G + B + 2) / 3), RGB otherwise; alpha is kept aside unchanged.
#pragma once

#include <cstdint>

namespace tessary::cli {

// The planes filtered of an image with `channels`.
int planesOf(int channels, bool grey);

void toPlanes(const std::uint8_t* imageRow, int channels, bool grey, int width, std::uint8_t* planes);

// The filtered row with the alpha of the image row it came from, when there
// is one: planes + 1 channels, or a copy of the planes.
void withAlpha(const std::uint8_t* planes, int planeCount, const std::uint8_t* imageRow, int channels, int width,
               std::uint8_t* out);

}  // namespace tessary::cli
