// A dialog template resource read without the system: the dialog's frame,
// font and title, and each control's id, class, text, style and rectangle.
// Both template forms are read (the plain one and the extended one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary::e2e {

struct DialogControl {
  int id = 0;             // signed: -1 for a static nobody addresses
  std::string className;  // a predefined class by name: "Button", "Static", ...
  std::string text;
  std::uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct DialogTemplate {
  std::uint32_t style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string menu, windowClass;  // empty: none, the standard dialog class
  std::string title, font;
  int pointSize = 0;
  std::vector<DialogControl> controls;
};

// Nothing when the bytes are not a whole template.
std::optional<DialogTemplate> readDialogTemplate(const std::string& bytes);

}  // namespace tessary::e2e
