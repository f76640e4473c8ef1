/*
 * Converts numpy arrays to and from the command line's 8-bit cli::Image. arrayPixels checks an
 * array and records its pointer and byte strides, and imageOf walks those strides into a packed
 * 8-bit buffer, converting floats on the way. arrayOf builds the result array in the input's
 * dtype. For float input, writeFloats reads the alpha channel back out of the input array, so the
 * input's ArrayPixels must still point at live data when arrayOf is called.
 */
#include "hosts/python/array_image.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace py = pybind11;

namespace tessary::python {
namespace {

template <typename Sample>
std::uint8_t eightBit(Sample value) {
  // The test is written as a negated range check, so NaN, which fails every comparison, is refused
  // as well.
  if (!(value >= 0 && value <= 1)) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    throw py::value_error(std::string("float images hold values from 0 to 1, not ") + text);
  }
  // Rounds to the nearest of 256 steps: 0.5 gives 0.5 * 255 + 0.5 = 128.0, so 128, and 0.499 gives
  // 127.7, so 127.
  return static_cast<std::uint8_t>(static_cast<double>(value) * 255 + 0.5);
}

template <typename Sample>
void readRows(const ArrayPixels& pixels, std::uint8_t* out) {
  // Bytes packed along each row, as numpy and Pillow leave them, are copied a row at a time.
  const bool packedRows = std::is_same_v<Sample, std::uint8_t> && pixels.columnStride == pixels.channels &&
                          (pixels.channels == 1 || pixels.channelStride == 1);
  const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * pixels.channels;
  for (int y = 0; y < pixels.height; ++y) {
    // Each row is found by its stride alone, so padded, sliced or flipped views are read where
    // their bytes lie; only the packed uint8 case copies a whole row at once.
    const char* row = pixels.data + y * pixels.rowStride;
    if (packedRows) {
      std::memcpy(out, row, rowBytes);
      out += rowBytes;
      continue;
    }
    for (int x = 0; x < pixels.width; ++x) {
      const char* pixel = row + x * pixels.columnStride;
      for (int c = 0; c < pixels.channels; ++c) {
        // Each sample is read at its own byte offset, which handles channel-first or transposed
        // views. A 2-D array has one channel and channelStride 0, so c is always 0 there.
        const Sample value = *reinterpret_cast<const Sample*>(pixel + c * pixels.channelStride);
        if constexpr (std::is_same_v<Sample, std::uint8_t>) {
          *out++ = value;
        } else {
          *out++ = eightBit(value);
        }
      }
    }
  }
}

// The filtered image's samples as floats; alpha, the last channel when the
// image has it, is taken from the input as it was.
template <typename Sample>
void writeFloats(const cli::Image& image, const ArrayPixels& input, Sample* out) {
  const std::uint8_t* in = image.pixels.data();
  // The value -1 matches no channel, so an image without alpha converts every channel from its
  // 8-bit value.
  const int alpha = image.hasAlpha() ? image.channels - 1 : -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < image.channels; ++c, ++in) {
        if (c == alpha) {
          // floatArray is chosen by the input's dtype, so the input sample has the same type as
          // Sample. The alpha is therefore copied exactly, with no round trip through 8 bits.
          const char* pixel = input.data + y * input.rowStride + x * input.columnStride;
          *out++ = *reinterpret_cast<const Sample*>(pixel + (input.channels - 1) * input.channelStride);
        } else {
          *out++ = static_cast<Sample>(*in / 255.0);
        }
      }
    }
  }
}

template <typename Sample>
py::array floatArray(const cli::Image& image, const ArrayPixels& input, const std::vector<py::ssize_t>& shape) {
  py::array_t<Sample> array(shape);
  Sample* out = array.mutable_data();
  {
    // The array is created while the GIL is held. Filling its buffer touches only raw memory, so
    // the GIL is released meanwhile for other Python threads.
    const py::gil_scoped_release release;
    writeFloats(image, input, out);
  }
  return array;
}

}  // namespace

ArrayPixels arrayPixels(const py::array& array) {
  ArrayPixels pixels;
  if (array.dtype().equal(py::dtype::of<std::uint8_t>())) {
    pixels.sample = SampleType::uint8;
  } else if (array.dtype().equal(py::dtype::of<float>())) {
    pixels.sample = SampleType::float32;
  } else if (array.dtype().equal(py::dtype::of<double>())) {
    pixels.sample = SampleType::float64;
  } else {
    throw py::type_error("image must be of dtype uint8, float32 or float64, not " + py::str(array.dtype()).cast<std::string>());
  }
  const py::ssize_t axes = array.ndim();
  if (axes != 2 && axes != 3) {
    throw py::type_error("image must be H x W or H x W x C, not an array of " + std::to_string(axes) + " axes");
  }
  // A 2-D array counts as a single grey channel.
  const py::ssize_t channels = axes == 3 ? array.shape(2) : 1;
  if (channels < 1 || channels > 4) {
    throw py::type_error("image must have 1 (grey), 2 (grey and alpha), 3 (RGB) or 4 (RGBA) channels, not " +
                         std::to_string(channels));
  }
  const py::ssize_t height = array.shape(0), width = array.shape(1);
  if (height < 1 || width < 1) throw py::value_error("image is empty (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  // The sides are checked here, before the narrowing casts to int further down.
  if (height > cli::maximumImageSide || width > cli::maximumImageSide) {
    throw py::value_error("image is " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels; effects filter at most " + std::to_string(cli::maximumImageSide) + " x " +
                          std::to_string(cli::maximumImageSide));
  }
  pixels.data = static_cast<const char*>(array.data());
  pixels.rowStride = array.strides(0);
  pixels.columnStride = array.strides(1);
  // This is zero for a 2-D array, so its single channel is read at the pixel's own address.
  pixels.channelStride = axes == 3 ? array.strides(2) : 0;
  pixels.height = static_cast<int>(height);
  pixels.width = static_cast<int>(width);
  pixels.channels = static_cast<int>(channels);
  pixels.channelAxis = axes == 3;
  return pixels;
}

cli::Image imageOf(const ArrayPixels& pixels) {
  cli::Image image;
  image.width = pixels.width;
  image.height = pixels.height;
  image.channels = pixels.channels;
  // The buffer is sized before reading; readRows writes width * channels bytes per row, one row
  // after another.
  image.pixels.resize(image.rowBytes() * image.height);
  switch (pixels.sample) {
    case SampleType::uint8:
      readRows<std::uint8_t>(pixels, image.pixels.data());
      break;
    case SampleType::float32:
      readRows<float>(pixels, image.pixels.data());
      break;
    case SampleType::float64:
      readRows<double>(pixels, image.pixels.data());
      break;
  }
  return image;
}

py::array arrayOf(cli::Image image, const ArrayPixels& input) {
  std::vector<py::ssize_t> shape{image.height, image.width};
  // For example, an H x W x 1 input keeps its channel axis, but an H x W x 3 input filtered down
  // to one channel comes back as H x W.
  if (input.channelAxis && (image.channels > 1 || input.channels == 1)) shape.push_back(image.channels);
  if (input.sample == SampleType::float32) return floatArray<float>(image, input, shape);
  if (input.sample == SampleType::float64) return floatArray<double>(image, input, shape);
  // The pixels are handed over, not copied.
  auto* pixels = new std::vector<std::uint8_t>(std::move(image.pixels));
  // The capsule becomes the array's base object. It frees the moved vector when numpy frees the
  // array, which keeps the data alive for as long as the array points into it.
  const py::capsule owner(pixels, [](void* kept) { delete static_cast<std::vector<std::uint8_t>*>(kept); });
  return py::array_t<std::uint8_t>(shape, pixels->data(), owner);
}

}  // namespace tessary::python
