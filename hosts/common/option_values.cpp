/*
 * Parses option text into integers, RGB colours and four-number rectangles, returning nullopt or
 * false instead of a partial value on any malformed text.
 */
#include "hosts/common/option_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace tessary::host {

std::optional<long> parseInteger(const std::string& text) {
  // Leading whitespace is refused because strtol would skip it. Requiring end at the terminator
  // and errno 0 means the whole text must be a base-10 number within long's range: "12a" fails,
  // while "-5" and "+5" pass.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0) return std::nullopt;
  return value;
}

bool parseColour(const std::string& text, std::uint8_t colour[3]) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  // Takes exactly six hex digits with an optional leading '#': "#ff8000" gives 255, 128, 0.
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) {
    return false;
  }
  for (int i = 0; i < 3; ++i) colour[i] = static_cast<std::uint8_t>(std::strtol(hex.substr(2 * i, 2).c_str(), nullptr, 16));
  return true;
}

std::optional<RectValue> parseRect(const std::string& text) {
  long values[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The fourth value runs to the end of the text, so an extra comma makes parseInteger fail.
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<long> value = parseInteger(text.substr(start, comma - start));
    if (!value || *value < 0 || *value > 32767) return std::nullopt;
    values[i] = *value;
    start = comma + 1;
  }
  // Each value must lie in 0..32767, and the third and fourth must be at least 1: "0,0,640,480"
  // passes, while "0,0,0,480" fails.
  if (values[2] < 1 || values[3] < 1) return std::nullopt;
  return RectValue{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                   static_cast<int>(values[3])};
}

}  // namespace tessary::host
