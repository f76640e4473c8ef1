// Scaling a texture so that it still tiles without a seam.
#pragma once

#include <cstdint>

namespace tessary {

// Bilinear resampling of a width x height grey image into one of
// newWidth x newHeight, the last column and row interpolating towards the
// first ones. Turns the busy cursor once a row.
void resampleWrap(const std::uint8_t* const* source, std::int32_t width, std::int32_t height,
                  std::uint8_t* const* destination, std::int32_t newWidth, std::int32_t newHeight);

}  // namespace tessary
