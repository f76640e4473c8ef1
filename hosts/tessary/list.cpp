// tessary list: every plug-in found, with what it tells about its controls.
#include <cstdio>

#include "hosts/tessary/commands.h"
#include "hosts/common/plugin_library.h"

namespace tessary::cli {
namespace {

void describe(const host::PluginLibrary& plugin) {
  const EffectConstants& constants = plugin.constants();
  std::printf("%s  \"%s\"  minimum %d x %d%s%s\n", plugin.name().c_str(), plugin.displayName().c_str(),
              constants.minimumSize, constants.minimumSize,
              constants.needsDistinctColours ? ", needs different --fg and --bg" : "",
              constants.hasTexture ? ", texture options" : "");
  for (int control = 0; control < constants.sliderCount; ++control) {
    const SliderRange& range = constants.sliders[control];
    std::string label = plugin.label(control);
    label.insert(label.begin(), '"');
    label.push_back('"');
    std::printf("  --s%d  %-22s %d...%d, default %d", control + 1, label.c_str(), range.minimum, range.maximum,
                range.defaultValue);
    if (control == 1 && constants.hasList) {
      const std::vector<std::string> entries = plugin.listEntries();
      std::printf(", list:");
      for (std::size_t i = 0; i < entries.size(); ++i) std::printf("%s %zu \"%s\"", i > 0 ? "," : "", i, entries[i].c_str());
    }
    std::printf("\n");
  }
  if (constants.hasTexture) {
    const TextureDefaults& texture = constants.texture;
    const std::vector<std::string> types = plugin.listEntries();
    std::printf("  --texture  ");
    for (std::size_t i = 0; i < types.size() && i < 4; ++i) std::printf("%s ", types[i].c_str());
    std::printf("or FILE.tif, default %s\n",
                texture.type >= 0 && texture.type < static_cast<int>(types.size()) ? types[texture.type].c_str() : "?");
    std::printf("  --scaling 50...200, default %d; --relief 0...50, default %d; --light 0...7, default %d; --invert\n",
                texture.scaling, texture.relief, texture.lightPosition);
  }
}

}  // namespace

ExitStatus listEffects() {
  const std::vector<std::string> names = host::availablePlugins();
  if (names.empty()) {
    std::printf("No effects found (searched TESSARY_PLUGIN_PATH and ../lib beside tessary).\n");
    return exitSuccess;
  }
  for (const std::string& name : names) {
    host::PluginLibrary plugin;
    std::string reason;
    if (plugin.open(name, reason)) {
      describe(plugin);
    } else {
      std::fprintf(stderr, "tessary: %s\n", reason.c_str());
    }
  }
  return exitSuccess;
}

}  // namespace tessary::cli
