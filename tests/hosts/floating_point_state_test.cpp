// Every effect gives the same pixels whatever floating-point state the host
// leaves the processor in (SSE rounding another way with denormals flushed,
// x87 at reduced precision), and the host finds its own state again after
// every call into the plug-in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vips/vips.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/filter_run.h"
#include "hosts/common/plugin_library.h"
#include "plugin/floating_point.h"
#include "tests/harness/hostile_floating_point.h"

namespace tessary {
namespace {

// One entry for each effect library. Each becomes a test instance opened by name.
const char* const effects[] = {"dovrak", "pewlin", "yorrin", "vossin", "mirvel", "nimbrel", "ostrum",
                               "welmor", "orvale", "kesmid", "dranth", "quorn",  "tindle", "lumtar",
                               "hesket", "zarrow", "fennow", "bramil", "pribel"};

// The bundled photograph, as RGB planes and as grey planes.
host::Planes photograph(bool grey) {
  // vips is initialised once per process. The static keeps later calls from starting it again.
  static const bool started = VIPS_INIT("floating_point_state_test") == 0;
  EXPECT_TRUE(started);
  VipsImage* image = vips_image_new_from_file(SAMPLE_PHOTOGRAPH, nullptr);
  EXPECT_NE(image, nullptr) << vips_error_buffer();
  EXPECT_EQ(vips_image_get_bands(image), 3);
  std::size_t bytes = 0;
  // The pixels are written as interleaved bands, three bytes to a pixel as checked above.
  auto* rgb = static_cast<std::uint8_t*>(vips_image_write_to_memory(image, &bytes));
  host::Planes planes(vips_image_get_width(image), vips_image_get_height(image), grey ? 1 : 3);
  g_object_unref(image);
  // Grey averages the three channels with rounding: 10, 11 and 12 give (33 + 2) / 3 = 11. RGB
  // copies byte for byte because both layouts hold three bytes a pixel.
  for (std::size_t i = 0; i < planes.pixels.size(); ++i) {
    const std::uint8_t* pixel = rgb + (grey ? 3 * i : i);
    planes.pixels[i] = grey ? static_cast<std::uint8_t>((pixel[0] + pixel[1] + pixel[2] + 2) / 3) : *pixel;
  }
  g_free(rgb);
  return planes;
}

// Calls the plug-in's entry and counts the calls after which the processor
// is not in the state the host set before the run.
struct CheckedEntry {
  // These are static so that the plain function pointer call can reach them. They are set before
  // each run.
  static inline EntryPoint plugin = nullptr;
  static inline FloatingPointState hostState;
  static inline int callsThatChangedIt = 0;

  static void TESSARY_CDECL call(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    plugin(selector, record, data, result);
    // Only the control bits are compared, after each call returns. Every call that leaves them
    // different from hostState is counted.
    if (FloatingPointState::current().controls() != hostState.controls()) ++callsThatChangedIt;
  }
};

struct Variant {
  const char* name;
  bool grey;
  bool textureFile;  // texture family only: a TIFF file as the texture
};

const Variant variants[] = {{"rgb", false, false}, {"grey", true, false}, {"rgb_texture_file", false, true}};

class FloatingPointStateTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    setenv("TESSARY_PLUGIN_PATH", PLUGIN_DIRECTORY, 1);
    std::string reason;
    ASSERT_TRUE(plugin_.open(GetParam(), reason)) << reason;
  }

  host::Planes run(const host::Planes& source, const Variant& variant) {
    host::ParameterBlock block;
    block.values = plugin_.defaultParameters();
    if (variant.textureFile) {
      // This selects the texture file. strncpy copies at most size - 1 bytes, so the final byte
      // keeps its default.
      block.values.textureType = 4;
      std::strncpy(block.values.texturePath, TEXTURE_FILE, sizeof block.values.texturePath - 1);
    }
    // The platform data points at a null parent window. It is static so that it outlives the run.
    static void* parentWindow = nullptr;
    host::RunSettings settings;
    settings.filterRect = {0, 0, static_cast<std::int16_t>(source.height), static_cast<std::int16_t>(source.width)};
    settings.paramHandle = block.handle();
    settings.platformData = &parentWindow;
    std::string reason;
    // The library is reloaded before every run so that the reference and hostile runs start alike.
    // The entry is taken after the reload.
    EXPECT_TRUE(plugin_.reload(reason)) << reason;
    CheckedEntry::plugin = plugin_.entry();
    host::Planes destination = source;
    const host::RunOutcome outcome = host::runFilter(CheckedEntry::call, source, destination, settings, {});
    EXPECT_EQ(outcome.result, 0) << variant.name;
    return destination;
  }

  host::PluginLibrary plugin_;
};

// a and b are assumed to be the same size.
int differingPixels(const host::Planes& a, const host::Planes& b) {
  int count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
  return count;
}

TEST_P(FloatingPointStateTest, PixelsAndTheHostsStateDoNotDependOnTheHostsState) {
  for (const Variant& variant : variants) {
    if (variant.textureFile && !plugin_.constants().hasTexture) continue;
    const host::Planes source = photograph(variant.grey);
    // The reference run uses the standard state. hostState matches it, so calls in that run are
    // checked against the state actually in place.
    CheckedEntry::hostState = FloatingPointState::standard();
    const host::Planes expected = run(source, variant);
    for (const testing::HostileFloatingPoint& hostile : testing::hostileFloatingPointStates()) {
      CheckedEntry::hostState = hostile.state;
      CheckedEntry::callsThatChangedIt = 0;
      host::Planes result;
      {
        // The hostile state is in place only within this scope, so the next variant's reference
        // run is back in the standard state.
        const ScopedFloatingPointState host(hostile.state);
        result = run(source, variant);
      }
      EXPECT_EQ(differingPixels(result, expected), 0) << variant.name << " under " << hostile.name;
      // Zero means every call into the plug-in left the host's own hostile state in place.
      EXPECT_EQ(CheckedEntry::callsThatChangedIt, 0) << variant.name << " under " << hostile.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, FloatingPointStateTest, ::testing::ValuesIn(effects),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tessary
