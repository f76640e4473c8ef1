// The parameter block: defaults, loading, storing and clamping.
#include <gtest/gtest.h>

#include <cstring>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/parameters.h"
#include "tests/core/test_effect.h"
#include "tests/harness/test_host.h"

namespace tessary::testkit {
namespace {

// The three values are clamped in place against three minima and then three maxima; 5 is already
// within 1 to 24 and stays.
TEST(ClampSettings, BelowMinimumBecomesMinimumAboveMaximumBecomesMaximum) {
  std::int16_t a = 0, b = 30, c = 5;
  clampSettings(a, b, c, 1, 1, 1, 24, 24, 24);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 24);
  EXPECT_EQ(c, 5);
}

// The table must hold 19 effects, and every slider default must lie between its minimum and
// maximum.
TEST(EffectTable, EveryDefaultLiesInItsRange) {
  for (const EffectConstants& effect : kEffectTable) {
    for (const SliderRange& slider : effect.sliders) {
      EXPECT_LE(slider.minimum, slider.defaultValue) << effect.name;
      EXPECT_LE(slider.defaultValue, slider.maximum) << effect.name;
    }
  }
  EXPECT_EQ(std::size(kEffectTable), 19u);
}

// The results show the test effect's ranges: -3 rises to 0 and 9 falls to 3, while 2 is within
// range and passes through.
TEST(Parameters, OutOfRangeBlockValuesAreClampedAtPrepare) {
  TestHost host(entryOf(testEffect), Image(8, 8, 1));
  EffectParameters& block = host.createParameters();
  block.slider1 = -3;
  block.slider2 = 9;
  block.slider3 = 2;
  // The log is shared between tests, so it is reset before prepare runs.
  testEffectLog = TestEffectLog{};
  ASSERT_EQ(host.call(selectorPrepare), 0);
  EXPECT_EQ(live.sliderValue1, 0);
  EXPECT_EQ(live.sliderValue2, 3);
  EXPECT_EQ(live.sliderValue3, 2);
  EXPECT_EQ(block.slider2, 9);  // the block itself is not rewritten
}

// A texture-family plug-in: the welmor constants with the test hooks.
const Effect texturedEffect{effectConstants("welmor"), testEffect.configureEffect, testEffect.prepareEffect,
                            testEffect.startEffect, testEffect.continueEffect, testEffect.finishEffect};

// Asking for parameters on a texture effect fills the texture fields with that effect's defaults.
TEST(Parameters, TextureFieldsTravelOnlyForTextureEffects) {
  TestHost host(entryOf(texturedEffect), Image(12, 12, 1));
  ASSERT_EQ(host.call(selectorParameters), 0);
  const EffectParameters& block = *host.parameters();
  EXPECT_EQ(block.textureType, 2);
  EXPECT_EQ(block.textureScaling, 100);
  EXPECT_EQ(block.textureRelief, 4);
  EXPECT_EQ(block.textureInvert, 0);
  EXPECT_EQ(block.lightPosition, 5);

  TestHost plain(entryOf(testEffect), Image(12, 12, 1));
  EffectParameters& untouched = plain.createParameters();
  // Filling every byte with 0x5A makes any field that storeLiveValues leaves alone read back as
  // 0x5A5A, which a plain effect's texture type must still read.
  std::memset(&untouched, 0x5A, sizeof untouched);
  live.texture.type = 3;
  storeLiveValues(untouched);
  EXPECT_EQ(untouched.textureType, 0x5A5A);
}

// Each texture setting alone out of range at either end, and at its ends.
TEST(Parameters, EveryTextureSettingIsClampedAtBothEnds) {
  // Member pointers pair each block field with its live field and its range, so a single loop
  // covers all five settings.
  const struct {
    const char* name;
    std::int16_t EffectParameters::*stored;
    std::int16_t TextureSettings::*loaded;
    std::int16_t minimum, maximum;
  } settings[] = {
      {"type", &EffectParameters::textureType, &TextureSettings::type, 0, 4},
      {"scaling", &EffectParameters::textureScaling, &TextureSettings::scaling, 50, 200},
      {"relief", &EffectParameters::textureRelief, &TextureSettings::relief, 0, 50},
      {"invert", &EffectParameters::textureInvert, &TextureSettings::invert, 0, 1},
      {"light position", &EffectParameters::lightPosition, &TextureSettings::lightPosition, 0, 7},
  };
  for (const auto& setting : settings) {
    const struct {
      std::int16_t stored, loaded;
    } values[] = {{static_cast<std::int16_t>(setting.minimum - 1), setting.minimum},
                  {-32768, setting.minimum},
                  {setting.minimum, setting.minimum},
                  {setting.maximum, setting.maximum},
                  {static_cast<std::int16_t>(setting.maximum + 1), setting.maximum},
                  {32767, setting.maximum}};
    for (const auto& value : values) {
      SCOPED_TRACE(::testing::Message() << setting.name << " " << value.stored);
      TestHost host(entryOf(texturedEffect), Image(12, 12, 1));
      // Each value starts from a fresh block of defaults, so only the setting under test is out of
      // range.
      ASSERT_EQ(host.call(selectorParameters), 0);  // a block of defaults, all in range
      EffectParameters& block = *host.parameters();
      const EffectParameters defaults = block;
      block.*setting.stored = value.stored;
      ASSERT_EQ(host.call(selectorPrepare), 0);
      EXPECT_EQ(live.texture.*setting.loaded, value.loaded);
      // The other settings keep their values.
      for (const auto& other : settings) {
        if (other.stored != setting.stored) {
          EXPECT_EQ(live.texture.*other.loaded, defaults.*other.stored) << other.name;
        }
      }
    }
  }
}

// Out-of-range values are clamped: relief 55 becomes 50, light position 9 becomes 7 and scaling 20
// becomes 50; with type 3 the stored path is not loaded.
TEST(Parameters, OldTextureValuesAreClampedAndThePathFollowsTypeFour) {
  TestHost host(entryOf(texturedEffect), Image(12, 12, 1));
  EffectParameters& block = host.createParameters();
  block.textureType = 3;
  block.textureRelief = 55;
  block.lightPosition = 9;
  block.textureScaling = 20;
  std::strcpy(block.texturePath, "/textures/old.tif");
  ASSERT_EQ(host.call(selectorPrepare), 0);
  EXPECT_EQ(live.texture.relief, 50);
  EXPECT_EQ(live.texture.lightPosition, 7);
  EXPECT_EQ(live.texture.scaling, 50);
  EXPECT_STREQ(live.texture.path, "");  // types 0 to 3 leave the live path alone

  block.textureType = 4;
  std::memset(block.texturePath, 'x', sizeof block.texturePath);  // no terminator
  ASSERT_EQ(host.call(selectorPrepare), 0);
  // Even with no terminator in the block, the loaded path stops at 255 characters and ends in a
  // terminator.
  EXPECT_EQ(std::strlen(live.texture.path), 255u);

  // With the live type at 4, storing writes the live path back into the block.
  std::strcpy(live.texture.path, "/textures/new.tif");
  live.texture.type = 4;
  storeLiveValues(block);
  EXPECT_STREQ(block.texturePath, "/textures/new.tif");
}

}  // namespace
}  // namespace tessary::testkit
