// Hands arbitrary bytes to the TIFF reader as a texture file: both passes,
// every row touched, for the sanitizers to watch.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "texture/tiff_reader.h"

namespace {

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
};

int readBytes(void* handle, std::uint32_t offset, void* buffer, std::uint32_t count) {
  const Bytes& file = *static_cast<Bytes*>(handle);
  if (offset > file.size || file.size - offset < count) return tessary::tiffReadFailed;
  std::memcpy(buffer, file.data + offset, count);
  return tessary::tiffOk;
}

volatile unsigned sink;

int touchRow(void* context, std::int32_t row, const std::uint8_t* pixels) {
  const auto& description = *static_cast<tessary::TiffDescription*>(context);
  if (row < 0 || row >= description.height) __builtin_trap();
  const std::int32_t bytes = description.width * (description.pixelKind == tessary::tiffRgb ? 4 : 1);
  unsigned sum = 0;
  for (std::int32_t i = 0; i < bytes; ++i) sum += pixels[i];
  sink = sum;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes file{data, size};
  tessary::TiffDescription description;
  if (tessary::readTiffInfo(readBytes, &file, description) != tessary::tiffOk) return 0;
  // Images of more than 16 million pixels are skipped: decoding them would
  // only test the fuzzer's memory limit.
  if (static_cast<std::int64_t>(description.width) * description.height > (1 << 24)) return 0;
  tessary::readTiffRows(readBytes, &file, description, touchRow, &description, nullptr);
  return 0;
}
