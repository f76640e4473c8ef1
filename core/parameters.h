// The parameter block the host keeps between runs, and the live values the
// effect and the dialog work with.
#pragma once

#include <cstdint>

#include "core/effect_parameters.h"
#include "core/framework.h"

namespace tessary {

// Creates the block under the record's paramHandle, filled with the
// effect's defaults. False when memory runs out.
bool createParameterBlock();
// The block of the current record, or null.
EffectParameters* currentParameters();

void fillDefaults(EffectParameters& parameters);
// Block -> live values (texture fields when the texture flag is set; the
// path only for type 4), and back.
void loadLiveValues(const EffectParameters& parameters);
void storeLiveValues(EffectParameters& parameters);

// Each value below its minimum becomes the minimum, else above its maximum
// becomes the maximum.
void clampSettings(std::int16_t& value1, std::int16_t& value2, std::int16_t& value3, std::int16_t min1,
                   std::int16_t min2, std::int16_t min3, std::int16_t max1, std::int16_t max2, std::int16_t max3);
void clampTextureSettings(TextureSettings& texture);

// The settings step of every prepareEffect: outside a preview run, load the
// live values from the block; then clamp them to the effect's ranges.
void loadAndClampSettings();

}  // namespace tessary
