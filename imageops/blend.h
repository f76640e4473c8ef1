// Mask-weighted blends: where the mask byte m is not 0, the result moves
// from the base towards d in proportion m / 255. One mask byte per pixel.
#pragma once

#include <cstdint>

namespace tessary {

// Each channel of RGB pixel i: b = (b (255 - m) + d m) / 255 where m != 0.
void blendRgbByMask(const std::uint8_t* d, const std::uint8_t* m, std::uint8_t* b, int W);
// The same on one plane.
void blendGreyByMask(const std::uint8_t* d, const std::uint8_t* m, std::uint8_t* b, int W);
// out = (s (255 - m) + d m) / 255 where m != 0, else s, for planes 1 or 3;
// any other planes value leaves out alone.
void blendByMaskInto(const std::uint8_t* d, const std::uint8_t* m, const std::uint8_t* s, std::uint8_t* out, int W,
                     int planes);
// A two-tone RGB row: the foreground laid over the background in proportion
// to the mask. foreRow is scratch of 3W bytes; out receives the result.
void blendTwoTone(const std::uint8_t* mask, const std::uint16_t* foreground, const std::uint16_t* background,
                  std::uint8_t* foreRow, std::uint8_t* out, int W);

}  // namespace tessary
