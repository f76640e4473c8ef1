// The Texture Controls dialog's working copies of the live texture values:
// the dialog changes only these, and OK hands them back.
#pragma once

#include "core/framework.h"
#include "ui/slider_step.h"

namespace tessary {

constexpr int textureTypeCanvas = 2;
constexpr int textureTypeFile = 4;

class TextureControls {
 public:
  explicit TextureControls(const TextureSettings& live);

  // A new entry of the type list (-1, no entry, is ignored). "TIFF File..."
  // asks `chooseFile` for a path (into the path copy; 1 chosen, 0 cancelled
  // or failed); without one the type falls back to "Canvas". Returns the
  // entry the list is to show.
  template <typename ChooseFile>
  int selectType(int index, ChooseFile chooseFile) {
    if (index < 0) return copies_.type;
    if (index == textureTypeFile && chooseFile(copies_.path) == 0) index = textureTypeCanvas;
    copies_.type = static_cast<std::int16_t>(index);
    return index;
  }
  void toggleInvert() { copies_.invert = copies_.invert != 0 ? 0 : 1; }
  // Radio buttons 105 ... 112 are the light positions 0 ... 7.
  void selectLight(int buttonId);
  // Scroll bar 102 (scaling) or 103 (relief); returns the bar's new value.
  int scroll(int barId, ScrollRequest request, int thumb);

  // OK: the copies become the live values; the path only with a file texture.
  void storeInto(TextureSettings& live) const;
  const TextureSettings& copies() const { return copies_; }

 private:
  TextureSettings copies_;
};

struct ScrollRange {
  int minimum, maximum;
};
// The range of scroll bar 102 or 103.
ScrollRange textureBarRange(int barId);

}  // namespace tessary
