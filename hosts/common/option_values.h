// Values typed on the hosts' command lines: numbers, colours, rectangles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessary::host {

// A whole decimal number, nothing before or after it.
std::optional<long> parseInteger(const std::string& text);
// RRGGBB in hexadecimal, with or without a leading '#'.
bool parseColour(const std::string& text, std::uint8_t colour[3]);

struct RectValue {
  int x = 0, y = 0, width = 0, height = 0;
};
// X,Y,W,H: four numbers 0 ... 32767, width and height at least 1.
std::optional<RectValue> parseRect(const std::string& text);

}  // namespace tessary::host
