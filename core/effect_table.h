// The constants of all nineteen plug-ins. Display names, labels and list
// entries are strings of each plug-in's own string table.
#pragma once

#include <string_view>

#include "core/effect.h"

namespace tessary {

constexpr TextureDefaults kNoTexture{0, 0, 0, 0, 0};

// name, sliders shown, {min, max, default} x 3, list, minimumSize, distinct
// colours, texture, effect number, collection, texture defaults. The ranges of
// sliders not shown are those a new parameter block is filled from.
inline constexpr EffectConstants kEffectTable[] = {
    {"orvale", 2, {{0, 40, 6}, {0, 40, 16}, {0, 25, 10}}, false, 26, false, true, 16, 2, {2, 100, 4, 0, 5}},
    {"kesmid", 2, {{0, 40, 6}, {1, 20, 4}, {1, 5, 1}}, false, 26, false, true, 12, 2, {2, 100, 20, 0, 1}},
    {"dranth", 2, {{1, 15, 11}, {1, 15, 7}, {1, 15, 5}}, false, 8, true, true, 3, 3, {2, 100, 4, 0, 5}},
    {"welmor", 0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false, 10, false, true, 15, 2, {2, 100, 4, 0, 5}},
    {"pribel", 3, {{2, 8, 4}, {0, 10, 4}, {1, 3, 2}}, false, 10, false, false, 6, 3, kNoTexture},
    {"vossin", 3, {{0, 100, 40}, {0, 9, 0}, {0, 100, 50}}, true, 8, true, false, 7, 2, kNoTexture},
    {"lumtar", 3, {{1, 24, 4}, {0, 15, 8}, {0, 50, 25}}, false, 26, false, false, 4, 2, kNoTexture},
    {"quorn", 2, {{0, 10, 4}, {0, 25, 8}, {0, 15, 1}}, false, 8, false, false, 10, 2, kNoTexture},
    {"hesket", 3, {{3, 50, 9}, {0, 20, 6}, {1, 3, 1}}, false, 26, false, false, 5, 3, kNoTexture},
    {"bramil", 3, {{1, 50, 25}, {1, 3, 3}, {0, 10, 0}}, false, 26, false, false, 9, 2, kNoTexture},
    {"tindle", 3, {{0, 50, 25}, {0, 20, 10}, {0, 25, 11}}, false, 10, true, false, 8, 2, kNoTexture},
    {"zarrow", 3, {{0, 100, 50}, {3, 50, 15}, {0, 10, 3}}, false, 26, false, false, 2, 2, kNoTexture},
    {"mirvel", 3, {{1, 14, 2}, {0, 50, 38}, {1, 15, 5}}, false, 8, false, false, 1, 2, kNoTexture},
    {"fennow", 3, {{0, 20, 12}, {0, 3, 0}, {0, 25, 7}}, true, 26, false, false, 13, 2, kNoTexture},
    {"ostrum", 3, {{1, 15, 13}, {0, 7, 0}, {1, 15, 3}}, true, 8, true, false, 3, 2, kNoTexture},
    {"nimbrel", 3, {{1, 14, 2}, {0, 20, 6}, {1, 15, 5}}, false, 8, false, false, 6, 2, kNoTexture},
    {"pewlin", 2, {{0, 50, 25}, {1, 50, 5}, {0, 15, 1}}, false, 26, true, false, 14, 2, kNoTexture},
    {"yorrin", 3, {{0, 10, 6}, {0, 20, 10}, {0, 20, 15}}, false, 13, false, false, 5, 2, kNoTexture},
    {"dovrak", 2, {{1, 24, 7}, {1, 50, 8}, {1, 3, 1}}, false, 26, true, false, 11, 2, kNoTexture},
};

// The constants of the plug-in called `name`; a name not in the table fails
// to compile where it is used in a constant expression.
constexpr const EffectConstants& effectConstants(std::string_view name) {
  for (const EffectConstants& constants : kEffectTable) {
    if (name == constants.name) return constants;
  }
  throw "no such effect";
}

}  // namespace tessary
