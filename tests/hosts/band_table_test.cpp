// Which effects may be filtered in bands: for every effect, a table row says
// whether its output rows depend only on a window of input rows. A local
// effect filtered in bands of every height, on two or three threads, over the
// whole picture or a rectangle across several seams, gives the whole run's
// pixels exactly; an effect that is not local says so at prepare, and
// banding it anyway changes its pixels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hosts/common/band_run.h"
#include "hosts/common/filter_run.h"
#include "hosts/common/plugin_library.h"

namespace tessary {
namespace {

constexpr int keep = -1;  // a control left at its default

struct Setting {
  const char* name;
  bool local = true;  // the effect's output rows depend only on a window of input rows
  std::array<int, 3> controls = {keep, keep, keep};
  int textureType = keep;
};

struct EffectRow {
  const char* effect;
  std::vector<Setting> settings;  // the defaults first, then settings that reach further
};

const EffectRow table[] = {
    {"dovrak", {{"defaults"}, {"detail_20", true, {20, keep, keep}}}},
    {"pewlin", {{"defaults"}, {"smoothness_30", true, {keep, 30, keep}}}},
    // The mask's speckle is drawn from the one generator, row after row.
    {"yorrin", {{"defaults", false}}},
    // Every grain but speckle is drawn from the one generator, row after row;
    // speckle draws nothing.
    {"vossin",
     {{"defaults", false}, {"vertical", false, {keep, 8, keep}}, {"speckle", true, {keep, 9, keep}}}},
    {"mirvel", {{"defaults"}, {"wide_smooth", true, {12, keep, 13}}}},
    {"nimbrel", {{"defaults"}, {"wide_smooth", true, {12, keep, 13}}}},
    // The light ramp runs from the rectangle's top over its height.
    {"ostrum", {{"defaults", false}, {"coarse_smooth", false, {1, keep, 15}}}},
    {"welmor", {{"defaults"}, {"brick", true, {keep, keep, keep}, 0}}},
    {"orvale", {{"defaults"}, {"broad", true, {30, 35, keep}}}},
    {"kesmid", {{"defaults"}, {"long_strokes", true, {30, keep, keep}}}},
    {"dranth", {{"defaults"}, {"burlap", true, {keep, keep, keep}, 1}}},
    // The squares are laid from the rectangle's top and roughened from the
    // one generator.
    {"quorn", {{"defaults", false}}},
    // The speckle is drawn from the one generator, row after row.
    {"tindle", {{"defaults", false}}},
    {"lumtar", {{"defaults"}, {"wide_pencil", true, {20, keep, keep}}}},
    {"hesket", {{"defaults"}, {"three_passes", true, {13, keep, 3}}}},
    {"zarrow", {{"defaults"}, {"long_strokes", true, {keep, 41, keep}}}},
    // Positions are sprayed from the one generator and fetched from the
    // whole collected rectangle.
    {"fennow", {{"defaults", false}}},
    {"bramil", {{"defaults"}, {"two_passes_soft", true, {31, 2, 4}}}},
    // Every level is traced over the whole rectangle.
    {"pribel", {{"defaults", false}}},
};

constexpr int pictureWidth = 57, pictureHeight = 83;

// Gradients, a bright disc, hard vertical and horizontal edges and noise
// from a fixed seed.
host::Planes picture(int planes) {
  host::Planes image(pictureWidth, pictureHeight, planes);
  std::mt19937 noise(20261213);
  for (int y = 0; y < pictureHeight; ++y) {
    for (int x = 0; x < pictureWidth; ++x) {
      const int dx = x - 30, dy = y - 40;
      const bool disc = dx * dx + dy * dy < 15 * 15;
      const bool stripe = (x / 9 + y / 13) % 2 == 0;
      for (int c = 0; c < planes; ++c) {
        int v = (x * 4 + y * (2 + c)) % 256;
        if (disc) v = 235 - c * 30;
        if (stripe) v /= 2;
        v += static_cast<int>(noise() % 25) - 12;
        image.row(y)[x * planes + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return image;
}

struct Area {
  const char* name;
  Rect16 rect;
};

// The whole picture, and a rectangle away from every edge across several seams.
const Area areas[] = {{"whole", {0, 0, pictureHeight, pictureWidth}}, {"inner", {9, 3, 71, 52}}};

// Output rows per band: one, the reach, one more, and an odd height.
std::vector<int> bandHeights(int reach) {
  std::set<int> heights{1, 7};
  if (reach > 0) heights.insert({reach, reach + 1});
  return {heights.begin(), heights.end()};
}

// The texts of the messages the plug-in showed, one per line.
void keepMessage(const char* text, int, void* context) { *static_cast<std::string*>(context) += std::string(text) + "\n"; }

class BandTableTest : public ::testing::TestWithParam<EffectRow> {
 protected:
  void SetUp() override {
    setenv("TESSARY_PLUGIN_PATH", PLUGIN_DIRECTORY, 1);
    std::string reason;
    ASSERT_TRUE(plugin_.open(GetParam().effect, reason)) << reason;
  }

  void apply(const Setting& setting) {
    block_.values = plugin_.defaultParameters();
    std::int16_t* sliders[3] = {&block_.values.slider1, &block_.values.slider2, &block_.values.slider3};
    for (int i = 0; i < 3; ++i) {
      if (setting.controls[i] != keep) *sliders[i] = static_cast<std::int16_t>(setting.controls[i]);
    }
    if (setting.textureType != keep) block_.values.textureType = static_cast<std::int16_t>(setting.textureType);
  }

  host::RunSettings settingsFor(const Rect16& rect) {
    host::RunSettings settings;
    settings.filterRect = rect;
    const std::uint8_t foreground[3] = {30, 60, 140}, background[3] = {245, 225, 190};
    std::copy_n(foreground, 3, settings.foreground);
    std::copy_n(background, 3, settings.background);
    settings.paramHandle = block_.handle();
    return settings;
  }

  // A freshly loaded library, its generator at its start, its messages kept.
  void restart() {
    std::string reason;
    EXPECT_TRUE(plugin_.reload(reason)) << reason;
    plugin_.setMessageHandler(keepMessage, &messages_);
    messages_.clear();
  }

  host::Planes whole(const host::Planes& source, const host::RunSettings& settings) {
    restart();
    host::Planes result = source;
    const host::RunOutcome outcome = host::runFilter(plugin_.entry(), source, result, settings, {});
    EXPECT_EQ(outcome.result, 0) << host::failureReason(outcome, false) << messages_;
    return result;
  }

  // The run in bands into `result`; false when it failed.
  bool banded(const host::Planes& source, const host::RunSettings& settings, int threads, int bandRows,
              host::Planes& result) {
    restart();
    result = source;
    const host::BandOptions options{.threads = threads, .bandRows = bandRows, .evenWhenNotLocal = true};
    const host::RunOutcome outcome = host::runInBands(plugin_, source, result, settings, {}, options);
    EXPECT_EQ(outcome.result, 0) << host::failureReason(outcome, false) << messages_;
    return outcome.result == 0 && !outcome.badRequest && outcome.rowFailure.empty();
  }

  host::PluginLibrary plugin_;
  host::ParameterBlock block_;
  std::string messages_;
};

TEST_P(BandTableTest, LocalEffectsGiveTheWholeRunsPixelsInBandsAndTheOthersSayTheyCannot) {
  for (const Setting& setting : GetParam().settings) {
    SCOPED_TRACE(setting.name);
    apply(setting);
    int differingCases = 0;
    for (int planes : {1, 3}) {
      const host::Planes source = picture(planes);
      for (const Area& area : areas) {
        const host::RunSettings settings = settingsFor(area.rect);
        const int reach = host::rowReachOf(plugin_, pictureWidth, pictureHeight, planes, settings);
        if (setting.local) {
          EXPECT_GE(reach, 0) << planes << " planes, " << area.name;
        } else {
          EXPECT_EQ(reach, -1) << planes << " planes, " << area.name;
        }
        const host::Planes expected = whole(source, settings);
        for (int bandRows : bandHeights(reach)) {
          // Every case cuts the rectangle into several bands.
          const int minimumRows = plugin_.constants().minimumSize;
          EXPECT_GT(host::cutBands(area.rect, std::max(reach, 0), minimumRows, {.threads = 2, .bandRows = bandRows, .evenWhenNotLocal = true}).size(), 1u)
              << bandRows << " rows a band";
          for (int threads : {2, 3}) {
            host::Planes result;
            const bool ran = banded(source, settings, threads, bandRows, result);
            const bool same = result.pixels == expected.pixels;
            differingCases += ran && !same;
            if (setting.local) {
              EXPECT_TRUE(same) << planes << " planes, " << area.name << ", reach " << reach << ", " << bandRows
                                << " rows a band, " << threads << " threads";
            }
          }
        }
      }
    }
    // The table's "not local" is shown: banding anyway changes the pixels of a run that succeeds.
    if (!setting.local) {
      EXPECT_GT(differingCases, 0);
    }
  }
}

void PrintTo(const EffectRow& row, std::ostream* out) { *out << row.effect; }

std::string rowName(const ::testing::TestParamInfo<EffectRow>& info) { return info.param.effect; }

INSTANTIATE_TEST_SUITE_P(EveryEffect, BandTableTest, ::testing::ValuesIn(table), rowName);

TEST(BandTable, HasOneRowForEveryEffect) {
  setenv("TESSARY_PLUGIN_PATH", PLUGIN_DIRECTORY, 1);
  std::vector<std::string> rows;
  for (const EffectRow& row : table) rows.push_back(row.effect);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, host::availablePlugins());
}

}  // namespace
}  // namespace tessary
