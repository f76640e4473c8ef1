/*
 * Moves effect settings between the parameter block the host keeps and the live values, and clamps
 * them. The block is one locked allocation whose first pointer-sized bytes hold the address of the
 * EffectParameters after them, stored under the record's paramHandle. fillDefaults, loadLiveValues
 * and storeLiveValues touch the texture fields only when the texture flag is set, so that flag
 * must be set before they run. loadAndClampSettings is the settings step of each prepare.
 */
#include "core/parameters.h"

#include <cstring>

#include "core/memory.h"

namespace tessary {
namespace {

// The minimum is checked first, so it wins when it exceeds the maximum: clamp(5, 10, 3) gives 10.
std::int16_t clamp(std::int16_t value, std::int16_t minimum, std::int16_t maximum) {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

// The only texture type whose path moves between the block and the live values.
constexpr std::int16_t textureTypeFile = 4;

}  // namespace

bool createParameterBlock() {
  void* block = allocateBlock(static_cast<std::int32_t>(parameterBlockBytes));
  if (block == nullptr) return false;
  auto* parameters = reinterpret_cast<EffectParameters*>(static_cast<std::uint8_t*>(block) + sizeof(void*));
  std::memcpy(block, &parameters, sizeof parameters);
  fillDefaults(*parameters);
  framework.record->paramHandle = block;
  return true;
}

EffectParameters* currentParameters() { return parametersOf(framework.record->paramHandle); }

void fillDefaults(EffectParameters& parameters) {
  const EffectConstants& constants = framework.effect->constants;
  parameters.slider1 = constants.sliders[0].defaultValue;
  parameters.slider2 = constants.sliders[1].defaultValue;
  parameters.slider3 = constants.sliders[2].defaultValue;
  // Texture fields are left untouched when the effect has no texture.
  if (!framework.textureFlag) return;
  const TextureDefaults& texture = constants.texture;
  parameters.textureType = texture.type;
  parameters.textureScaling = texture.scaling;
  parameters.textureRelief = texture.relief;
  parameters.textureInvert = texture.invert;
  parameters.lightPosition = texture.lightPosition;
  std::memset(parameters.texturePath, 0, sizeof parameters.texturePath);
}

void loadLiveValues(const EffectParameters& parameters) {
  live.sliderValue1 = parameters.slider1;
  live.sliderValue2 = parameters.slider2;
  live.sliderValue3 = parameters.slider3;
  if (!framework.textureFlag) return;
  live.texture.type = parameters.textureType;
  live.texture.scaling = parameters.textureScaling;
  live.texture.relief = parameters.textureRelief;
  live.texture.invert = parameters.textureInvert;
  live.texture.lightPosition = parameters.lightPosition;
  // For other types the live path keeps whatever it held.
  if (live.texture.type == textureTypeFile) {
    std::memcpy(live.texture.path, parameters.texturePath, sizeof live.texture.path);
    live.texture.path[texturePathBytes - 1] = '\0';  // a block from elsewhere may lack the terminator
  }
}

void storeLiveValues(EffectParameters& parameters) {
  parameters.slider1 = live.sliderValue1;
  parameters.slider2 = live.sliderValue2;
  parameters.slider3 = live.sliderValue3;
  if (!framework.textureFlag) return;
  parameters.textureType = live.texture.type;
  parameters.textureScaling = live.texture.scaling;
  parameters.textureRelief = live.texture.relief;
  parameters.textureInvert = live.texture.invert;
  parameters.lightPosition = live.texture.lightPosition;
  // The block's path is overwritten only for the file type; otherwise it keeps an earlier path.
  if (live.texture.type == textureTypeFile) std::memcpy(parameters.texturePath, live.texture.path, sizeof live.texture.path);
}

void clampSettings(std::int16_t& value1, std::int16_t& value2, std::int16_t& value3, std::int16_t min1,
                   std::int16_t min2, std::int16_t min3, std::int16_t max1, std::int16_t max2, std::int16_t max3) {
  value1 = clamp(value1, min1, max1);
  value2 = clamp(value2, min2, max2);
  value3 = clamp(value3, min3, max3);
}

void clampTextureSettings(TextureSettings& texture) {
  // Fixed ranges: type 0..4, scaling 50..200, relief 0..50, invert 0 or 1, light position 0..7.
  texture.type = clamp(texture.type, 0, 4);
  texture.scaling = clamp(texture.scaling, 50, 200);
  texture.relief = clamp(texture.relief, 0, 50);
  texture.invert = clamp(texture.invert, 0, 1);
  texture.lightPosition = clamp(texture.lightPosition, 0, 7);
}

void loadAndClampSettings() {
  // A preview run keeps the live values the dialog is editing instead of reloading the stored
  // ones.
  if (!framework.previewRun) {
    // With no block, the live values stay as they are and are only clamped.
    if (const EffectParameters* parameters = currentParameters()) loadLiveValues(*parameters);
  }
  const SliderRange* s = framework.effect->constants.sliders;
  clampSettings(live.sliderValue1, live.sliderValue2, live.sliderValue3, s[0].minimum, s[1].minimum, s[2].minimum,
                s[0].maximum, s[1].maximum, s[2].maximum);
  if (framework.textureFlag) clampTextureSettings(live.texture);
}

}  // namespace tessary
