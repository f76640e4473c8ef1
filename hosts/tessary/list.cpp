// tessary list [EFFECT...]: every plug-in found with what it does in one
// line, or the named ones in full with their controls, all as the plug-ins
// tell it.
#include <cstdio>

#include "hosts/tessary/commands.h"
#include "hosts/common/plugin_library.h"

namespace tessary::cli {
namespace {

constexpr std::size_t textWidth = 78;

// `text` broken at spaces into lines of at most textWidth columns, each
// starting with `indent`.
void printWrapped(const std::string& text, const std::string& indent) {
  // A word longer than the width is printed alone on its own line, not split.
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // With indent "  ", a line of 70 characters and a 7-letter word, 2 + 70 + 1 + 7 = 80 is over
    // 78, so the line is printed and the word starts the next one.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > textWidth) {
      std::printf("%s%s\n", indent.c_str(), line.c_str());
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) std::printf("%s%s\n", indent.c_str(), line.c_str());
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void printControls(const host::PluginLibrary& plugin) {
  const EffectConstants& constants = plugin.constants();
  for (int control = 0; control < constants.sliderCount; ++control) {
    const SliderRange& range = constants.sliders[control];
    // Options are numbered from 1 (--s1), while the sliders are indexed from 0.
    std::printf("  --s%d  %-22s %d...%d, default %d", control + 1, quoted(plugin.label(control)).c_str(), range.minimum,
                range.maximum, range.defaultValue);
    // Only the second slider (--s2) shows the plug-in's list entries, numbered from 0.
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
    // The texture types come from the same list entries, and only the first four are shown.
    for (std::size_t i = 0; i < types.size() && i < 4; ++i) std::printf("%s ", types[i].c_str());
    std::printf("or FILE.tif, default %s\n",
                texture.type >= 0 && texture.type < static_cast<int>(types.size()) ? types[texture.type].c_str() : "?");
    std::printf("  --scaling 50...200, default %d; --relief 0...50, default %d; --light 0...7, default %d; --invert\n",
                texture.scaling, texture.relief, texture.lightPosition);
  }
}

void describeInFull(const host::PluginLibrary& plugin) {
  const EffectConstants& constants = plugin.constants();
  std::printf("%s  %s  minimum %d x %d%s%s\n", plugin.name().c_str(), quoted(plugin.displayName()).c_str(),
              constants.minimumSize, constants.minimumSize,
              constants.needsDistinctColours ? ", needs different --fg and --bg" : "",
              constants.hasTexture ? ", texture options" : "");
  printWrapped(plugin.description(), "  ");
  printControls(plugin);
}

}  // namespace

ExitStatus listEffects(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // Every argument is checked before anything is printed.
    if (!argument.empty() && argument[0] == '-') throw usageError("unknown option '" + argument + "' (see 'tessary list --help')");
  }
  if (!arguments.empty()) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      host::PluginLibrary plugin;
      std::string reason;
      // A named effect that cannot be opened ends the whole command as a usage error.
      if (!plugin.open(arguments[i], reason)) throw usageError(reason);
      if (i > 0) std::printf("\n");
      describeInFull(plugin);
    }
    return exitSuccess;
  }
  const std::vector<std::string> names = requirePlugins();
  ExitStatus status = exitSuccess;
  for (const std::string& name : names) {
    host::PluginLibrary plugin;
    std::string reason;
    if (plugin.open(name, reason)) {
      // In the full listing an effect that cannot be opened is reported and skipped, and the exit
      // status records it.
      std::printf("%-9s %s\n", name.c_str(), plugin.summary().c_str());
    } else {
      std::fprintf(stderr, "tessary: %s\n", reason.c_str());
      status = exitStopped;
    }
  }
  return status;
}

}  // namespace tessary::cli
