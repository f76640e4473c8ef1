// The contract between the framework and an effect: the per-effect constants
// the framework reads and the five hooks the effect supplies.
#pragma once

#include <cstdint>

namespace tessary {

struct SliderRange {
  std::int16_t minimum, maximum, defaultValue;
};

struct TextureDefaults {
  std::int16_t type, scaling, relief, invert, lightPosition;
};

struct EffectConstants {
  const char* name;           // the plug-in's file name, "dovrak"
  int sliderCount;            // sliders shown in the dialog (0 ... 3)
  SliderRange sliders[3];     // ranges and defaults, also of sliders not shown
  bool hasList;               // the second control is a list (strings 500 ...)
  std::int16_t minimumSize;   // smallest accepted width and height of filterRect
  bool needsDistinctColours;  // refuse equal foreground and background colours
  bool hasTexture;            // carries the texture parameters
  std::int16_t effectNumber;  // help topic and stored-settings slot
  int collection;             // 2 or 3: Tomex2 or Tomex3 files
  TextureDefaults texture;    // texture effects only
};

// Hooks take no arguments and report through framework.runResult.
struct Effect {
  const EffectConstants& constants;
  void (*configureEffect)();
  void (*prepareEffect)();
  void (*startEffect)();
  void (*continueEffect)();
  void (*finishEffect)();
};

// The configureEffect of most effects: takes the minimum size, the colour
// check, the texture flag and the texture defaults from the constants.
void configureFromConstants();

}  // namespace tessary
