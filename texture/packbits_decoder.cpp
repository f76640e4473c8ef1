// PackBits: a control byte n copies the n + 1 bytes that follow (n = 0 ...
// 127), repeats the next byte 1 - n times (n = -1 ... -127), or is skipped
// (n = -128).
#include <cstring>

#include "texture/tiff_decoders.h"

namespace tessary {

int decodePackBits(const std::uint8_t* input, std::uint32_t inputBytes, std::uint8_t* output,
                   std::uint32_t outputBytes) {
  std::uint32_t in = 0, out = 0;
  while (out < outputBytes) {
    if (in >= inputBytes) return tiffCorruptData;
    const auto control = static_cast<std::int8_t>(input[in++]);
    if (control >= 0) {
      const std::uint32_t count = static_cast<std::uint32_t>(control) + 1;
      if (count > inputBytes - in || count > outputBytes - out) return tiffCorruptData;
      std::memcpy(output + out, input + in, count);
      in += count;
      out += count;
    } else if (control != -128) {
      const auto count = static_cast<std::uint32_t>(1 - control);
      if (in >= inputBytes || count > outputBytes - out) return tiffCorruptData;
      std::memset(output + out, input[in++], count);
      out += count;
    }
  }
  return tiffOk;
}

}  // namespace tessary
