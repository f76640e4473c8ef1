// The tiles of quorn: one colour per square, the joints between squares and
// the shading that sinks the joints.
#pragma once

#include <cstdint>

namespace tessary {

// Every pixel of a row of W pixels (P bytes each) takes the colour of the
// first pixel of its square in `means`: pixel x that of x - (x mod side).
void squareColours(const std::uint8_t* means, std::uint8_t* colours, int W, int P, int side);

// The joint mask of row y of a W x H rectangle of squares of `side` pixels:
// 0 on a joint, 255 elsewhere. Joints are `joint` pixels wide along the top
// and left of each square, and none lie within `joint` pixels of the border.
void jointRow(std::uint8_t* mask, std::int32_t y, int W, std::int32_t H, int side, int joint);

// a = (g a + a (255 - a)) / 255 with g the mask: a square's value rises to
// a (510 - a) / 255, a joint's sinks to a (255 - a) / 255.
void shadeByJoints(std::uint8_t* values, const std::uint8_t* mask, int W);

}  // namespace tessary
