// Colour operations on rows of pixels: colour fills, grey reduction, the
// brightest channel, and the RGB-HSV pair. W counts pixels.
#pragma once

#include <cstdint>

namespace tessary {

// Each RGB pixel = the high bytes of the three 16-bit components of colour.
void fillColour(std::uint8_t* b, int W, const std::uint16_t* colour);
// b[i] = (R + G + B + 2) / 3 of RGB pixel i, packed into the first W bytes.
void greyFromRgb(std::uint8_t* b, int W);
// A delivered row of `planes` bytes per pixel made grey in place: RGB rows
// through greyFromRgb, grey rows as they are.
void reduceToGrey(std::uint8_t* b, int W, int planes);
// b[i] = max(R, G, B) of RGB pixel i, packed into the first W bytes.
void maxOfChannels(std::uint8_t* b, int W);
// RGB pixels to H, S, V bytes in place (hue in 43 steps per sextant).
void rgbToHsv(std::uint8_t* b, int W);
// H, S, V bytes back to RGB pixels in place (H 255 reads as 0).
void hsvToRgb(std::uint8_t* b, int W);

}  // namespace tessary
