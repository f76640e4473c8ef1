// The page's saved settings: the collection's stored-settings file, which the
// page keeps in the browser and hands to the module's memory file system for
// each call, read and changed by the same code as the plug-ins and tessary.
// Each call answers with JSON: what it did, or {"error": the plug-in's message}.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "hosts/common/stored_settings.h"
#include "hosts/web/json_text.h"
#include "hosts/web/web_plugin.h"
#include "ui/confirmation_text.h"
#include "ui/settings_file.h"

namespace tessary::web {
namespace {

constexpr const char* settingsFolder = "/settings";

// The collection's file in the memory file system; empty when the plug-in
// does not name one.
std::string settingsPath() {
  const std::string name = host::settingsFileName(plugin());
  return name.empty() ? "" : std::string(settingsFolder) + "/" + name;
}

const char* answerWith(const std::string& json) {
  answer() = json;
  return answer().c_str();
}

const char* failure(int code) {
  return answerWith("{\"error\":" + jsonString(host::settingsMessage(plugin(), code)) + "}");
}

// The question the plug-in asks before it replaces or removes `name`.
const char* question(ConfirmationString id, const std::string& name) {
  std::string text;
  if (!confirmationText(id, name, text)) return failure(errorResourceMissing);
  return answerWith("{\"confirm\":" + jsonString(text) + "}");
}

// Every block the header names must be whole and belong to its plug-in, so
// each effect number is read as that plug-in would read it.
int checkWholeFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || status.st_size < static_cast<off_t>(settings::headerBytes)) {
    return errorSettingsFileAccess;
  }
  for (int effectNumber = 1; effectNumber <= settings::headerSlots; ++effectNumber) {
    const settings::SettingsOwner owner{static_cast<std::int16_t>(effectNumber), 0, false};
    settings::SettingsFile file;
    const int result = file.open(path, settings::SettingsBlock::fresh(owner, LiveValues{}, ""), settings::OpenMode::readOnly);
    if (result != 0) return result;
  }
  return 0;
}

std::string valuesJson(const LiveValues& values) {
  const TextureSettings& texture = values.texture;
  std::string text = "[";
  for (const int value : {values.sliderValue1, values.sliderValue2, values.sliderValue3, texture.type, texture.scaling,
                          texture.relief, texture.invert, texture.lightPosition}) {
    text += (text.size() > 1 ? "," : "") + std::to_string(value);
  }
  return text + "]";
}

}  // namespace
}  // namespace tessary::web

using tessary::web::plugin;

extern "C" {

// Where the page puts the collection's file before a call ("" when the
// plug-in names none); its folder is made here.
EMSCRIPTEN_KEEPALIVE const char* tessarySettingsPath() {
  mkdir(tessary::web::settingsFolder, 0755);
  return tessary::web::answerWith(tessary::web::settingsPath());
}

// Whether the file is one the plug-ins can use: {"ok":true} or the error.
EMSCRIPTEN_KEEPALIVE const char* tessarySettingsCheck() {
  using namespace tessary;
  const std::string path = web::settingsPath();
  if (path.empty()) return web::failure(errorResourceMissing);
  const int result = web::checkWholeFile(path);
  return result != 0 ? web::failure(result) : web::answerWith("{\"ok\":true}");
}

// The plug-in's saved settings in slot order, each with its eight values
// and texture path: {"settings":[{"name":...,"values":[...],"path":...}]}.
// Without a file or a block of the plug-in, the defaults entry alone.
EMSCRIPTEN_KEEPALIVE const char* tessarySettingsList() {
  using namespace tessary;
  const std::string path = web::settingsPath();
  if (path.empty()) return web::failure(errorResourceMissing);
  settings::SettingsBlock block = host::freshSettingsBlock(plugin());
  if (const int result = host::readStoredBlock(path, block)) return web::failure(result);
  std::string entries;
  for (int slot = 0; slot < settings::entryCount; ++slot) {
    if (!block.isUsed(slot)) continue;
    LiveValues values = host::liveValuesOf(plugin().defaultParameters());
    block.load(slot, values);
    entries += std::string(entries.empty() ? "" : ",") + "{\"name\":" + web::jsonString(block.name(slot)) +
               ",\"values\":" + web::valuesJson(values) + ",\"path\":" + web::jsonString(values.texture.path) + "}";
  }
  return web::answerWith("{\"settings\":[" + entries + "]}");
}

// Saves the page's eight values and texture path under `name`. A name that
// is stored already is replaced only when `replace`; otherwise the answer is
// the plug-in's question {"confirm":...}. {"saved":true} when done.
EMSCRIPTEN_KEEPALIVE const char* tessarySettingsSave(const char* name, const std::int16_t* values,
                                                      const char* texturePath, int replace) {
  using namespace tessary;
  const std::string path = web::settingsPath();
  if (path.empty()) return web::failure(errorResourceMissing);
  if (const int problem = settings::settingNameProblem(name, host::defaultsSettingName(plugin()))) {
    return web::failure(problem);
  }
  host::SaveOutcome outcome;
  const LiveValues live = host::liveValuesOf(web::parametersOf(values, texturePath));
  if (const int result = host::saveStoredSetting(plugin(), path, name, live, replace != 0, outcome)) {
    return web::failure(result);
  }
  if (outcome == host::SaveOutcome::nameTaken) return web::question(replaceQuestion, name);
  if (outcome == host::SaveOutcome::full) return web::failure(errorSettingsFull);
  return web::answerWith("{\"saved\":true}");
}

// Removes the setting `name` once `confirmed`; before that the answer is
// the plug-in's question. {"removed":true|false} when done.
EMSCRIPTEN_KEEPALIVE const char* tessarySettingsRemove(const char* name, int confirmed) {
  using namespace tessary;
  const std::string path = web::settingsPath();
  if (path.empty()) return web::failure(errorResourceMissing);
  if (settings::isDefaultsName(name, host::defaultsSettingName(plugin()))) return web::failure(errorDefaultsReadOnly);
  if (confirmed == 0) return web::question(removeQuestion, name);
  bool removed = false;
  if (const int result = host::removeStoredSetting(plugin(), path, name, removed)) return web::failure(result);
  return web::answerWith(std::string("{\"removed\":") + (removed ? "true" : "false") + "}");
}

}
