// Pictures for the row-streaming tests, and what a run over them whole in
// memory gives, to hold a streamed run against.
#pragma once

#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/common/filter_run.h"
#include "hosts/common/plugin_library.h"
#include "hosts/tessary/image_file.h"

namespace tessary::cli {

// Tests that load the plug-ins this build made.
class BuiltPlugins : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TESSARY_PLUGIN_PATH", PLUGIN_DIRECTORY, 1); }
};

struct Picture {
  ImageInfo info;
  std::vector<std::uint8_t> pixels;
  const std::uint8_t* row(int y) const { return pixels.data() + info.rowBytes() * y; }
};

inline Picture picture(int width, int height, int channels) {
  Picture p;
  p.info.width = width;
  p.info.height = height;
  p.info.channels = channels;
  p.pixels.resize(p.info.rowBytes() * height);
  std::mt19937 random(static_cast<unsigned>(width * 100 + channels));
  // Smooth shapes with noise, so that every effect has edges to find.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int value = ((x / 9 + y / 7 + c) % 3) * 90 + static_cast<int>(random() % 40);
        p.pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] = static_cast<std::uint8_t>(value);
      }
    }
  }
  return p;
}

inline host::RunSettings settingsFor(const Rect16& rect, host::ParameterBlock& block) {
  static void* parentWindow = nullptr;
  host::RunSettings settings;
  settings.filterRect = rect;
  settings.paramHandle = block.handle();
  settings.platformData = &parentWindow;
  return settings;
}

// The rows the whole-image run gives: its colour planes filtered, the
// picture's alpha put back after them.
inline std::vector<std::uint8_t> filteredInMemory(host::PluginLibrary& plugin, const Picture& in, bool grey,
                                           const Rect16& rect) {
  const int channels = in.info.channels;
  const bool alpha = channels == 2 || channels == 4;
  const int planes = channels >= 3 && !grey ? 3 : 1;
  host::Planes source(in.info.width, in.info.height, planes);
  for (int y = 0; y < in.info.height; ++y) {
    for (int x = 0; x < in.info.width; ++x) {
      const std::uint8_t* pixel = in.row(y) + x * channels;
      std::uint8_t* out = source.row(y) + x * planes;
      if (planes == 3) {
        std::copy(pixel, pixel + 3, out);
      } else {
        *out = channels >= 3 ? static_cast<std::uint8_t>((pixel[0] + pixel[1] + pixel[2] + 2) / 3) : pixel[0];
      }
    }
  }
  host::Planes destination = source;
  host::ParameterBlock block;
  block.values = plugin.defaultParameters();
  std::string reason;
  EXPECT_TRUE(plugin.reload(reason)) << reason;
  const host::RunOutcome outcome = host::runFilter(plugin.entry(), source, destination, settingsFor(rect, block), {});
  EXPECT_EQ(outcome.result, 0);
  std::vector<std::uint8_t> result;
  for (int y = 0; y < in.info.height; ++y) {
    for (int x = 0; x < in.info.width; ++x) {
      const std::uint8_t* filtered = destination.row(y) + x * planes;
      result.insert(result.end(), filtered, filtered + planes);
      if (alpha) result.push_back(in.row(y)[x * channels + channels - 1]);
    }
  }
  return result;
}

}  // namespace tessary::cli
