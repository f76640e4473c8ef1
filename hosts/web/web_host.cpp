// The page's host: what the worker calls in the wasm module of one effect.
// It describes the plug-in linked into the module and runs it on an image
// exactly as `tessary apply` does: the same plug-in folder lookup, parameter
// block, record, row protocol and colour planes, with alpha kept aside.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_messages.h"
#include "hosts/common/filter_run.h"
#include "hosts/common/plugin_library.h"
#include "hosts/common/stored_settings.h"
#include "hosts/tessary/colour_planes.h"
#include "hosts/web/json_text.h"
#include "hosts/web/texture_dialog_text.h"
#include "hosts/web/web_plugin.h"
#include "ui/dialog_ids.h"
#include "ui/texture_controls.h"

// Where the page hears of a run: messages and progress, on Module.
EM_JS(void, tellMessage, (const char* text), { Module.onEffectMessage && Module.onEffectMessage(UTF8ToString(text)); });
EM_JS(void, tellProgress, (int done, int total), { Module.onEffectProgress && Module.onEffectProgress(done, total); });
// The image stays with the page, which hands over and takes back `count`
// rows from row `top` at `at`: a new instance's memory is costly to touch
// page by page, so the image passes through a small block rather than a
// whole copy of it.
EM_JS(void, readImageRows, (std::uint8_t* at, int top, int count), { Module.readImageRows(at, top, count); });
EM_JS(void, writeImageRows, (const std::uint8_t* at, int top, int count), { Module.writeImageRows(at, top, count); });

namespace tessary::web {

host::PluginLibrary& plugin() {
  static host::PluginLibrary library;
  return library;
}

std::string& answer() {
  static std::string text;
  return text;
}

EffectParameters parametersOf(const std::int16_t* values, const char* texturePath) {
  EffectParameters parameters = plugin().defaultParameters();
  std::int16_t* fields[] = {&parameters.slider1,        &parameters.slider2,        &parameters.slider3,
                            &parameters.textureType,    &parameters.textureScaling, &parameters.textureRelief,
                            &parameters.textureInvert,  &parameters.lightPosition};
  for (int i = 0; i < 8; ++i) *fields[i] = values[i];
  std::strncpy(parameters.texturePath, texturePath, sizeof parameters.texturePath - 1);
  return parameters;
}

namespace {

// The folder the linked plug-in stands in, as lib<name>.so.
constexpr const char* pluginFolder = "/plugins";

void passMessage(const char* text, int, void*) { tellMessage(text); }

void passProgress(std::int32_t done, std::int32_t total, void*) { tellProgress(done, total); }

// About a megabyte of image rows at a time.
constexpr std::size_t stagingBytes = 1 << 20;

// Calls each(row, y) on every row of the page's image, brought over a block
// of rows at a time and, when `writeBack`, handed back changed.
template <class Each>
void passImageRows(std::size_t rowBytes, int height, bool writeBack, Each each) {
  const int blockRows = static_cast<int>(std::clamp<std::size_t>(stagingBytes / std::max<std::size_t>(rowBytes, 1), 1,
                                                                 static_cast<std::size_t>(std::max(height, 1))));
  std::vector<std::uint8_t> block(rowBytes * blockRows);
  for (int top = 0; top < height; top += blockRows) {
    const int count = std::min(blockRows, height - top);
    readImageRows(block.data(), top, count);
    for (int y = 0; y < count; ++y) each(block.data() + rowBytes * y, top + y);
    if (writeBack) writeImageRows(block.data(), top, count);
  }
}

std::string rangeJson(int minimum, int maximum, int value) {
  return "{\"min\":" + std::to_string(minimum) + ",\"max\":" + std::to_string(maximum) +
         ",\"default\":" + std::to_string(value) + "}";
}

// The Texture Controls dialog's text for control `id`, as a label: without
// its mnemonic mark and closing colon.
std::string dialogLabel(int id) {
  std::string label;
  for (const DialogText& text : textureDialogTexts) {
    if (text.controlId != id) continue;
    for (const char* c = text.text; *c != '\0'; ++c) {
      if (*c == '&' && c[1] != '\0') ++c;  // "&&" is a plain '&'
      label += *c;
    }
  }
  if (!label.empty() && label.back() == ':') label.pop_back();
  return label;
}

// The light positions 0 ... 7, each named by where its button stands in the
// dialog's ring, as an arrow from the ring's centre.
std::string lightPositionsJson() {
  static const char* const arrows[3][3] = {{"\u2196", "\u2191", "\u2197"}, {"\u2190", "", "\u2192"}, {"\u2199", "\u2193", "\u2198"}};
  int sumX = 0, sumY = 0, count = 0;
  for (const DialogPlace& place : lightButtonPlaces) {
    sumX += place.x;
    sumY += place.y;
    ++count;
  }
  // -1, 0 or 1: which way `along` points, 0 when it is well under `across`.
  auto side = [](int along, int across) { return 2 * std::abs(along) < std::abs(across) ? 0 : (along > 0) - (along < 0); };
  std::string names;
  for (const DialogPlace& place : lightButtonPlaces) {
    const int dx = place.x * count - sumX, dy = place.y * count - sumY;
    const std::string name = std::to_string(place.controlId - firstLightButton) + " " + arrows[side(dy, dx) + 1][side(dx, dy) + 1];
    names += (names.empty() ? "" : ",") + jsonString(name);
  }
  return "[" + names + "]";
}

std::string describe(const host::PluginLibrary& library) {
  const EffectConstants& constants = library.constants();
  std::string controls;
  for (int control = 0; control < constants.sliderCount; ++control) {
    const SliderRange& range = constants.sliders[control];
    controls += std::string(control > 0 ? "," : "") + "{\"label\":" + jsonString(library.label(control)) +
                ",\"range\":" + rangeJson(range.minimum, range.maximum, range.defaultValue) + "}";
  }
  std::string entries;
  for (const std::string& entry : library.listEntries()) entries += (entries.empty() ? "" : ",") + jsonString(entry);
  std::string text = "{\"name\":" + jsonString(constants.name) + ",\"title\":" + jsonString(library.displayName()) +
                     ",\"summary\":" + jsonString(library.summary()) +
                     ",\"description\":" + jsonString(library.description()) + ",\"controls\":[" + controls +
                     "],\"list\":" + (constants.hasList ? "true" : "false") + ",\"entries\":[" + entries +
                     "],\"minimumSize\":" + std::to_string(constants.minimumSize) +
                     ",\"usesColours\":" + (constants.needsDistinctColours ? "true" : "false") +
                     ",\"collection\":" + std::to_string(constants.collection) +
                     ",\"settingsFile\":" + jsonString(host::settingsFileName(library));
  if (constants.hasTexture) {
    const TextureDefaults& texture = constants.texture;
    const ScrollRange scaling = textureBarRange(scalingBar), relief = textureBarRange(reliefBar);
    text += ",\"texture\":{\"type\":" + std::to_string(texture.type) +
            ",\"scaling\":" + rangeJson(scaling.minimum, scaling.maximum, texture.scaling) +
            ",\"relief\":" + rangeJson(relief.minimum, relief.maximum, texture.relief) +
            ",\"invert\":" + std::to_string(texture.invert) + ",\"light\":" + std::to_string(texture.lightPosition) +
            ",\"labels\":{\"type\":" + jsonString(dialogLabel(textureTypeList)) +
            ",\"scaling\":" + jsonString(dialogLabel(scalingBar)) + ",\"relief\":" + jsonString(dialogLabel(reliefBar)) +
            ",\"invert\":" + jsonString(dialogLabel(invertBox)) + ",\"light\":" + jsonString(dialogLabel(firstLightButton)) +
            "},\"lights\":" + lightPositionsJson() + "}";
  }
  return text + "}";
}

}  // namespace
}  // namespace tessary::web

using tessary::web::answer;
using tessary::web::plugin;

extern "C" {

// Finds the linked plug-in, which stands in the plug-in folder under its own
// name; its description as JSON, or {"error": reason}.
EMSCRIPTEN_KEEPALIVE const char* tessaryOpen(const char* name) {
  using namespace tessary;
  mkdir(web::pluginFolder, 0755);
  if (std::FILE* file = std::fopen((std::string(web::pluginFolder) + "/lib" + name + ".so").c_str(), "wb")) {
    std::fclose(file);
  }
  setenv("TESSARY_PLUGIN_PATH", web::pluginFolder, 1);
  std::string reason;
  if (!plugin().open(name, reason)) {
    answer() = "{\"error\":" + web::jsonString(reason) + "}";
  } else {
    answer() = web::describe(plugin());
  }
  return answer().c_str();
}

// Filters the page's image (width x height, 1 ... 4 interleaved channels,
// read and written through Module.readImageRows and writeImageRows) in
// place. values: slider 1 ... 3, texture type, scaling, relief, invert,
// light; colours: foreground then background RGB. Returns 0, or the
// plug-in's result; tessaryFailure() then tells why unless a message has.
EMSCRIPTEN_KEEPALIVE int tessaryFilter(int width, int height, int channels, int grey, const std::int16_t* values,
                                       const char* texturePath, const std::uint8_t* colours) {
  using namespace tessary;
  host::ParameterBlock block;
  block.values = web::parametersOf(values, texturePath);

  host::Planes source(width, height, cli::planesOf(channels, grey != 0));
  const std::size_t imageRow = static_cast<std::size_t>(width) * channels;
  web::passImageRows(imageRow, height, false, [&](const std::uint8_t* row, int y) {
    cli::toPlanes(row, channels, grey != 0, width, source.row(y));
  });
  host::Planes destination = source;

  host::RunSettings settings;
  settings.filterRect = Rect16{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  std::memcpy(settings.foreground, colours, 3);
  std::memcpy(settings.background, colours + 3, 3);
  settings.paramHandle = block.handle();
  void* parentWindow = nullptr;  // no windows here
  settings.platformData = &parentWindow;

  bool messageShown = false;
  plugin().setMessageHandler(
      [](const char* text, int icon, void* shown) {
        *static_cast<bool*>(shown) = true;
        web::passMessage(text, icon, nullptr);
      },
      &messageShown);
  const host::RunCallbacks callbacks{nullptr, web::passProgress, nullptr};
  host::PlanesServer rows(source, destination);
  const host::RunOutcome outcome = host::runFilter(plugin().entry(), rows, settings, callbacks);
  plugin().setMessageHandler(nullptr, nullptr);
  answer() = outcome.rowFailure.empty() ? host::failureReason(outcome, messageShown) : outcome.rowFailure;
  if (outcome.result != 0 || outcome.badRequest || !outcome.rowFailure.empty()) {
    return outcome.result != 0 ? outcome.result : -1;
  }
  // Back into the image's colour channels (grey planes into each of them);
  // its alpha stays as it was.
  const int colourChannels = channels == 2 || channels == 4 ? channels - 1 : channels;
  web::passImageRows(imageRow, height, true, [&](std::uint8_t* out, int y) {
    const std::uint8_t* planes = destination.row(y);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < colourChannels; ++c) out[x * channels + c] = planes[x * destination.planes + c % destination.planes];
    }
  });
  return 0;
}

// Why the last run failed, when the plug-in has not said it itself.
EMSCRIPTEN_KEEPALIVE const char* tessaryFailure() { return answer().c_str(); }

}
