/*
 * Builds the Python module's catalogue of effects when the module is imported. Each plug-in name
 * from cli::requirePlugins is opened, described once as an EffectInfo and stored with its library
 * in a LoadedEffect; each load failure is kept as a line of text instead. Lookups by name then
 * hand out LoadedEffect references, whose run and inspect methods take turns at each library.
 */
#include "hosts/python/effect_catalogue.h"

#include <cctype>
#include <stdexcept>

#include "hosts/tessary/apply_options.h"
#include "hosts/tessary/commands.h"

namespace tessary::python {
namespace {

constexpr int builtInTextures = 4;  // the texture list's entries before "TIFF File..."

EffectInfo describe(const host::PluginLibrary& plugin) {
  const EffectConstants& constants = plugin.constants();
  EffectInfo info;
  info.name = plugin.name();
  info.displayName = plugin.displayName();
  info.summary = plugin.summary();
  info.description = plugin.description();
  info.minimumSize = constants.minimumSize;
  info.needsDistinctColours = constants.needsDistinctColours;
  info.hasTexture = constants.hasTexture;
  for (int control = 0; control < constants.sliderCount; ++control) {
    const SliderRange& range = constants.sliders[control];
    ControlInfo entry{control, plugin.label(control), keywordOf(plugin.label(control)), range.minimum, range.maximum,
                      range.defaultValue, {}};
    // Only the second slider can be a list control, and its choices are the library's list
    // entries.
    if (control == 1 && constants.hasList) entry.entries = plugin.listEntries();
    info.controls.push_back(entry);
  }
  if (constants.hasTexture) {
    const std::vector<std::string> types = plugin.listEntries();
    // Only the built-in textures are offered, in lower case; the bound also handles a list with
    // fewer than four entries.
    for (int i = 0; i < builtInTextures && i < static_cast<int>(types.size()); ++i) {
      info.texture.types.push_back(cli::lowerCase(types[i]));
    }
    const TextureDefaults& defaults = constants.texture;
    // A default index outside the built-in list leaves the default type empty.
    if (defaults.type >= 0 && defaults.type < static_cast<int>(info.texture.types.size())) {
      info.texture.type = info.texture.types[defaults.type];
    }
    info.texture.scaling = defaults.scaling;
    info.texture.relief = defaults.relief;
    info.texture.light = defaults.lightPosition;
    info.texture.invert = defaults.invert != 0;
  }
  return info;
}

}  // namespace

// An '_' is added only before a letter or digit that follows a gap, so gaps at either end add
// nothing: "Grain Type" gives "grain_type" and "  Size (%) " gives "size".
std::string keywordOf(const std::string& label) {
  std::string keyword;
  bool gap = false;
  for (const unsigned char c : label) {
    if (std::isalnum(c)) {
      if (gap && !keyword.empty()) keyword += '_';
      keyword += static_cast<char>(std::tolower(c));
      gap = false;
    } else {
      gap = true;
    }
  }
  return keyword;
}

LoadedEffect::LoadedEffect(std::unique_ptr<host::PluginLibrary> library, EffectInfo info)
    : library_(std::move(library)), info_(std::move(info)) {}

void LoadedEffect::refuseRunningThread() const {
  // runner_ holds the running thread's id only while a Running object exists; otherwise it holds
  // the empty id, which no live thread has.
  if (runner_ == std::this_thread::get_id()) {
    throw std::runtime_error(info_.name + " cannot be run from inside its own run (its progress function)");
  }
}

void LoadedEffect::reload() {
  std::string reason;
  if (!library_->reload(reason)) throw cli::Failure(cli::exitImageFile, reason);
}

EffectCatalogue::EffectCatalogue() {
  std::vector<std::string> names;
  try {
    // A failure to find plug-ins is recorded rather than thrown, so the import still succeeds,
    // with an empty catalogue.
    names = cli::requirePlugins();
  } catch (const cli::Failure& failure) {
    failures_.push_back(failure.what());
  }
  for (const std::string& name : names) {
    auto library = std::make_unique<host::PluginLibrary>();
    std::string reason;
    if (!library->open(name, reason)) {
      failures_.push_back(reason);
      continue;
    }
    EffectInfo info = describe(*library);
    effects_[name] = std::make_unique<LoadedEffect>(std::move(library), std::move(info));
  }
}

std::vector<const EffectInfo*> EffectCatalogue::effects() const {
  std::vector<const EffectInfo*> infos;
  // The map returns the effects in name order, and the pointers stay valid as long as the
  // catalogue exists.
  for (const auto& [name, effect] : effects_) infos.push_back(&effect->info());
  return infos;
}

LoadedEffect& EffectCatalogue::effect(const std::string& name) {
  const auto found = effects_.find(name);
  if (found != effects_.end()) return *found->second;
  // When nothing loaded at all, the first load failure says more than "unknown effect" would.
  if (effects_.empty() && !failures_.empty()) throw cli::usageError(failures_.front());
  throw cli::usageError("unknown effect '" + name + "' (see tessary.effects())");
}

}  // namespace tessary::python
