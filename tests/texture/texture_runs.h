// Runs of texture-family effects in the test host: the two sliders and the
// texture settings stored in the parameter block, and the tiled built-in
// texture that a run lays under its filtered rectangle, decoded by libtiff.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/effect_parameters.h"
#include "tests/harness/test_host.h"
#include "tests/texture/texture_support.h"

namespace tessary::testkit {

struct TextureChoice {
  std::int16_t type = 2, scaling = 100, relief = 4, invert = 0, light = 5;
};

inline void storeSettings(TestHost& host, int slider1, int slider2, const TextureChoice& texture) {
  EffectParameters& p = host.createParameters();
  p.slider1 = static_cast<std::int16_t>(slider1);
  p.slider2 = static_cast<std::int16_t>(slider2);
  p.textureType = texture.type;
  p.textureScaling = texture.scaling;
  p.textureRelief = texture.relief;
  p.textureInvert = texture.invert;
  p.lightPosition = texture.light;
}

// The effect run over `rect` of `source` (all of it without one) with the two
// sliders and the texture given; the run must succeed without a message.
inline Image runTextureEffect(const Effect& effect, const Image& source, int slider1, int slider2,
                              const TextureChoice& texture, const Rect16* rect = nullptr) {
  TestHost host(entryOf(effect), source);
  if (rect != nullptr) host.record.filterRect = *rect;
  storeSettings(host, slider1, slider2, texture);
  EXPECT_EQ(host.runRepeat(), 0);
  EXPECT_TRUE(host.messages.empty());
  return host.image;
}

// A texture-family start made to fail: the effect's own buffers end the run
// with -108 and no message, the texture's with message 300 and result 1;
// finish frees every block either way.
inline void expectEachOutOfMemoryOrMessage(const std::vector<FailedStart>& failed) {
  for (const FailedStart& start : failed) {
    EXPECT_TRUE(start.freedEverything) << "allocation " << start.allocation;
    if (start.messages.empty()) {
      EXPECT_EQ(start.result, resultOutOfMemory) << "allocation " << start.allocation;
    } else {
      EXPECT_EQ(start.result, 1) << "allocation " << start.allocation;
      EXPECT_EQ(start.messages, std::vector<std::string>{"Not enough memory to complete this operation."});
    }
  }
}

// The built-in texture `type` at 100 % tiled under `rows` rows of `width`
// pixels from image row `firstRow`: anchored to image row 0 and to the
// rectangle's left edge; read with its edges reflected.
inline Picture tiledTexture(int type, int width, int rows, int firstRow, bool invert) {
  const Rect16 rect{static_cast<std::int16_t>(firstRow), 0, static_cast<std::int16_t>(firstRow + rows),
                    static_cast<std::int16_t>(width)};
  return tiledHeights(builtInTexture(type), rect, invert);
}

// table[i] = i x factor + 0.5, truncated, formed in double.
inline std::vector<int> reliefTableOf(float factor) {
  std::vector<int> table(766);
  for (int i = 0; i < 766; ++i) table[i] = static_cast<int>(i * static_cast<double>(factor) + 0.5);
  return table;
}

}  // namespace tessary::testkit
