/*
 * Holds working copies of the texture values, starting from the live ones. The dialog's handlers
 * change only these copies, and storeInto copies them back on OK.
 */
#include "ui/texture_controls.h"

#include <cstring>

#include "ui/dialog_ids.h"

namespace tessary {

TextureControls::TextureControls(const TextureSettings& live) : copies_(live) {}

void TextureControls::selectLight(int buttonId) {
  const int position = buttonId - firstLightButton;
  // Ids outside the eight buttons leave the light unchanged; 113, for example, gives position 8.
  if (position >= 0 && position < 8) copies_.lightPosition = static_cast<std::int16_t>(position);
}

ScrollRange textureBarRange(int barId) { return barId == scalingBar ? ScrollRange{50, 200} : ScrollRange{0, 50}; }

int TextureControls::scroll(int barId, ScrollRequest request, int thumb) {
  // Any bar id other than scalingBar changes relief.
  std::int16_t& value = barId == scalingBar ? copies_.scaling : copies_.relief;
  const ScrollRange range = textureBarRange(barId);
  value = static_cast<std::int16_t>(scrolledValue(request, value, thumb, range.minimum, range.maximum));
  return value;
}

void TextureControls::storeInto(TextureSettings& live) const {
  live.type = copies_.type;
  live.scaling = copies_.scaling;
  live.relief = copies_.relief;
  live.invert = copies_.invert;
  live.lightPosition = copies_.lightPosition;
  // Another texture type leaves the live path as it was.
  if (copies_.type == textureTypeFile) std::memcpy(live.path, copies_.path, sizeof live.path);
}

}  // namespace tessary
