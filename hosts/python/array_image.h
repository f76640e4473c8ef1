// Arrays in and out of tessary.apply: H x W (grey), H x W x 1, x 2 (grey and
// alpha), x 3 (RGB in that order) or x 4 (RGBA), of uint8 or of float32 and
// float64 in [0, 1], in any layout; the result a new array of the input's
// dtype and form.
#pragma once

#include <pybind11/numpy.h>

#include <cstddef>

#include "hosts/tessary/image_file.h"

namespace tessary::python {

enum class SampleType { uint8, float32, float64 };

// Where an array's pixels lie.
struct ArrayPixels {
  const char* data = nullptr;
  std::ptrdiff_t rowStride = 0, columnStride = 0, channelStride = 0;  // in bytes
  int height = 0, width = 0, channels = 0;
  bool channelAxis = false;  // H x W x C, not H x W
  SampleType sample = SampleType::uint8;
};

// The pixels of `array`, which must stay alive while they are used. Throws
// TypeError for a dtype, number of axes or channels no effect takes,
// ValueError for an empty image or one wider or higher than an effect
// filters.
ArrayPixels arrayPixels(const pybind11::array& array);

// The pixels as an 8-bit image, floats rounded to the nearest step; throws
// ValueError for a float outside [0, 1]. Needs no GIL.
cli::Image imageOf(const ArrayPixels& pixels);

// The filtered image as a new array of the input's dtype: H x W x C when the
// input had a channel axis and the result keeps more than one channel or
// the input had one, else H x W. Float alpha is the input's own.
pybind11::array arrayOf(cli::Image image, const ArrayPixels& input);

}  // namespace tessary::python
