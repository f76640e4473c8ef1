/*
 * Owns the library's single Framework and LiveValues and the helpers that change them. The minimum
 * size and the distinctness and texture flags keep their defaults until configureFromConstants
 * copies them from the effect's constants.
 */
#include "core/framework.h"

#include <cstring>

namespace tessary {

Framework framework;
LiveValues live;

void abandonStart(std::int16_t result) {
  framework.effect->finishEffect();
  framework.runResult = result;
}

void countRowReach(int rows) {
  // Once rowsNotLocal has set -1, later stages leave it at -1.
  if (framework.rowReach >= 0) framework.rowReach += rows;
}

void rowsNotLocal() { framework.rowReach = -1; }

void configureFromConstants() {
  const EffectConstants& constants = framework.effect->constants;
  framework.minimumSize = constants.minimumSize;
  framework.needsDistinctColours = constants.needsDistinctColours;
  framework.textureFlag = constants.hasTexture;
  if (!constants.hasTexture) return;
  const TextureDefaults& texture = constants.texture;
  live.texture.type = texture.type;
  live.texture.scaling = texture.scaling;
  live.texture.relief = texture.relief;
  live.texture.invert = texture.invert;
  live.texture.lightPosition = texture.lightPosition;
  // The path starts empty; only the type and the numeric texture settings come from the defaults.
  std::memset(live.texture.path, 0, sizeof live.texture.path);
}

}  // namespace tessary
