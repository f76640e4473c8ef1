#include "tests/e2e/dialog_template.h"

namespace tessary::e2e {
namespace {

constexpr std::uint32_t setFont = 0x40, shellFont = 0x48;

class TemplateReader {
 public:
  explicit TemplateReader(const std::string& bytes) : bytes_(bytes) {}

  std::uint32_t u16() {
    if (at_ + 2 > bytes_.size()) {
      ok = false;
      return 0;
    }
    const std::uint32_t value = static_cast<std::uint8_t>(bytes_[at_]) | static_cast<std::uint8_t>(bytes_[at_ + 1]) << 8;
    at_ += 2;
    return value;
  }
  std::uint32_t u32() { return u16() | u16() << 16; }
  int s16() { return static_cast<std::int16_t>(u16()); }
  void skip(std::size_t bytes) {
    at_ += bytes;
    if (at_ > bytes_.size()) ok = false;
  }
  void alignTo4() { at_ = (at_ + 3) / 4 * 4; }

  // A NUL-terminated UTF-16 string, kept as 8-bit text.
  std::string text() {
    std::string result;
    while (ok) {
      const std::uint32_t c = u16();
      if (c == 0) break;
      result += static_cast<char>(c);
    }
    return result;
  }
  // A string, or 0xFFFF and a number (given back as "#N", or the predefined class's name).
  std::string textOrNumber(bool isClass) {
    if (at_ + 2 <= bytes_.size() && static_cast<std::uint8_t>(bytes_[at_]) == 0xFF &&
        static_cast<std::uint8_t>(bytes_[at_ + 1]) == 0xFF) {
      skip(2);
      const std::uint32_t number = u16();
      static const char* const classes[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
      if (isClass && number >= 0x80 && number <= 0x85) return classes[number - 0x80];
      return "#" + std::to_string(number);
    }
    return text();
  }

  bool ok = true;

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<DialogTemplate> readDialogTemplate(const std::string& bytes) {
  TemplateReader in(bytes);
  DialogTemplate dialog;
  const bool extended = bytes.compare(0, 4, std::string("\1\0\xFF\xFF", 4)) == 0;
  if (extended) {
    in.skip(12);  // version and signature, help id, extended style
    dialog.style = in.u32();
  } else {
    dialog.style = in.u32();
    in.skip(4);  // extended style
  }
  const std::uint32_t count = in.u16();
  dialog.x = in.s16();
  dialog.y = in.s16();
  dialog.width = in.s16();
  dialog.height = in.s16();
  dialog.menu = in.textOrNumber(false);
  dialog.windowClass = in.textOrNumber(false);
  dialog.title = in.text();
  if ((dialog.style & setFont) != 0 || (dialog.style & shellFont) == shellFont) {
    dialog.pointSize = static_cast<int>(in.u16());
    if (extended) in.skip(4);  // weight, italic, character set
    dialog.font = in.text();
  }
  for (std::uint32_t i = 0; i < count && in.ok; ++i) {
    in.alignTo4();
    DialogControl control;
    if (extended) {
      in.skip(8);  // help id, extended style
      control.style = in.u32();
    } else {
      control.style = in.u32();
      in.skip(4);
    }
    control.x = in.s16();
    control.y = in.s16();
    control.width = in.s16();
    control.height = in.s16();
    control.id = extended ? static_cast<std::int32_t>(in.u32()) : static_cast<std::int16_t>(in.u16());
    control.className = in.textOrNumber(true);
    control.text = in.textOrNumber(false);
    in.skip(in.u16());  // creation data
    dialog.controls.push_back(control);
  }
  if (!in.ok) return std::nullopt;
  return dialog;
}

}  // namespace tessary::e2e
