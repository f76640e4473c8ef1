/*
 * Reads and edits one plug-in's settings block in place in its byte array. Each of the 26 entries
 * is a 350-byte record holding an in-use word, a name field, slider values and texture fields, all
 * little-endian, and the entries follow the block's leading effect number. Lookups go by exact
 * name over used entries in slot order. Edits touch only the fields the owner declares, so all
 * other bytes stay as read. The checks on names typed for Save As sit beside the block.
 */
#include "ui/settings_block.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/errors.h"
#include "core/little_endian.h"

namespace tessary::settings {
namespace {

// Offsets inside one 350-byte entry.
constexpr std::size_t inUseAt = 0, nameAt = 2, slidersAt = 68, textureAt = 74, pathAt = 88;

std::int16_t getInt16(const std::uint8_t* p) { return static_cast<std::int16_t>(getLe16(p)); }
void putInt16(std::uint8_t* p, std::int16_t value) { putLe16(p, static_cast<std::uint16_t>(value)); }

// The stored sliders of a live-value set, in order.
std::int16_t sliderOf(const LiveValues& values, int i) {
  // Any index past 1 gives the third slider.
  return i == 0 ? values.sliderValue1 : i == 1 ? values.sliderValue2 : values.sliderValue3;
}
std::int16_t& sliderOf(LiveValues& values, int i) {
  return i == 0 ? values.sliderValue1 : i == 1 ? values.sliderValue2 : values.sliderValue3;
}

}  // namespace

LiveValues defaultValuesOf(const EffectConstants& constants) {
  LiveValues values{};
  values.sliderValue1 = constants.sliders[0].defaultValue;
  values.sliderValue2 = constants.sliders[1].defaultValue;
  values.sliderValue3 = constants.sliders[2].defaultValue;
  const TextureDefaults& texture = constants.texture;
  values.texture = {texture.type, texture.scaling, texture.relief, texture.invert, texture.lightPosition, {}};
  return values;
}

SettingsBlock SettingsBlock::fresh(const SettingsOwner& owner, const LiveValues& defaults, std::string_view defaultsName) {
  SettingsBlock block(owner, Bytes{});
  putInt16(block.bytes_.data(), owner.effectNumber);
  block.store(0, defaults);
  block.setName(0, defaultsName);
  return block;
}

std::int16_t SettingsBlock::effectNumber() const { return getInt16(bytes_.data()); }

// Only a stored 1 counts as used; zero and any other value make the entry free.
bool SettingsBlock::isUsed(int slot) const { return getLe16(entry(slot) + inUseAt) == 1; }

std::string SettingsBlock::name(int slot) const {
  const char* field = reinterpret_cast<const char*>(entry(slot) + nameAt);
  return std::string(field, strnlen(field, nameFieldBytes - 1));
}

void SettingsBlock::setName(int slot, std::string_view name) {
  std::uint8_t* field = entry(slot) + nameAt;
  // The field is zeroed first, so the stored name is always terminated; a 70-character name keeps
  // its first 65.
  const std::size_t length = std::min<std::size_t>(name.size(), nameFieldBytes - 1);
  std::memset(field, 0, nameFieldBytes);
  std::memcpy(field, name.data(), length);
}

int SettingsBlock::find(std::string_view name) const {
  for (int slot = 0; slot < entryCount; ++slot) {
    // This is an exact, case-sensitive comparison, unlike isDefaultsName.
    if (isUsed(slot) && this->name(slot) == name) return slot;
  }
  return -1;
}

std::vector<std::string> SettingsBlock::names() const {
  std::vector<std::string> listed;
  for (int slot = 0; slot < entryCount; ++slot) {
    if (isUsed(slot)) listed.push_back(name(slot));
  }
  return listed;
}

int SettingsBlock::listedCount() const {
  int count = 0;
  for (int slot = 0; slot < entryCount; ++slot) count += isUsed(slot) ? 1 : 0;
  return count;
}

void SettingsBlock::load(int slot, LiveValues& values) const {
  const std::uint8_t* e = entry(slot);
  // Sliders past the owner's count, and the path when the type is not a file, keep whatever
  // `values` held before.
  for (int i = 0; i < owner_.sliderCount; ++i) sliderOf(values, i) = getInt16(e + slidersAt + 2 * i);
  if (!owner_.hasTexture) return;
  TextureSettings& texture = values.texture;
  texture.type = getInt16(e + textureAt);
  texture.scaling = getInt16(e + textureAt + 2);
  texture.relief = getInt16(e + textureAt + 4);
  texture.invert = getInt16(e + textureAt + 6);
  texture.lightPosition = getInt16(e + textureAt + 8);
  if (texture.type == textureTypeFile) {
    const char* path = reinterpret_cast<const char*>(e + pathAt);
    const std::size_t length = strnlen(path, texturePathBytes - 1);  // a path without its terminator is cut
    std::memcpy(texture.path, path, length);
    texture.path[length] = '\0';
  }
}

void SettingsBlock::store(int slot, const LiveValues& values) {
  std::uint8_t* e = entry(slot);
  // Marking the entry used leaves its name alone; fresh and saveAs set the name.
  putLe16(e + inUseAt, 1);
  for (int i = 0; i < owner_.sliderCount; ++i) putInt16(e + slidersAt + 2 * i, sliderOf(values, i));
  if (!owner_.hasTexture) return;
  const TextureSettings& texture = values.texture;
  putInt16(e + textureAt, texture.type);
  putInt16(e + textureAt + 2, texture.scaling);
  putInt16(e + textureAt + 4, texture.relief);
  putInt16(e + textureAt + 6, texture.invert);
  putInt16(e + textureAt + 8, texture.lightPosition);
  if (texture.type == textureTypeFile) {
    // Clearing the whole path field first leaves no tail of a longer earlier path.
    std::memset(e + pathAt, 0, texturePathBytes);
    std::memcpy(e + pathAt, texture.path, strnlen(texture.path, texturePathBytes - 1));
  }
}

int SettingsBlock::save(std::string_view selected, const LiveValues& values) {
  const int slot = find(selected);
  if (slot < 0) return errorSettingsFileUpdate;
  store(slot, values);
  return 0;
}

int SettingsBlock::saveAs(std::string_view name, const LiveValues& values) {
  int slot = find(name);
  if (slot < 0) {
    // A new name takes the first free slot, which may be one that remove freed with its old bytes
    // still in it; nothing here refuses the defaults' name.
    slot = 0;
    while (slot < entryCount && isUsed(slot)) ++slot;
    if (slot == entryCount) return -1;
    setName(slot, name);
  }
  store(slot, values);
  return slot;
}

bool SettingsBlock::remove(std::string_view name) {
  const int slot = find(name);
  if (slot < 0) return false;
  putLe16(entry(slot) + inUseAt, 0);
  return true;
}

int SettingsBlock::matching(const LiveValues& values) const {
  for (int slot = 0; slot < entryCount; ++slot) {
    if (!isUsed(slot)) continue;
    bool same = true;
    // Only sliders are compared; texture fields and names play no part.
    for (int i = 0; i < owner_.sliderCount; ++i) same = same && getInt16(entry(slot) + slidersAt + 2 * i) == sliderOf(values, i);
    if (same) return slot;
  }
  return isUsed(0) ? 0 : -1;
}

bool isDefaultsName(std::string_view name, std::string_view defaultsName) {
  return name.size() == defaultsName.size() &&
         std::equal(name.begin(), name.end(), defaultsName.begin(), [](unsigned char a, unsigned char b) {
           return std::tolower(a) == std::tolower(b);
         });
}

int settingNameProblem(std::string_view name, std::string_view defaultsName) {
  // The defaults check comes first, so "DEFAULTS" gets errorDefaultsReadOnly rather than a name
  // error.
  if (isDefaultsName(name, defaultsName)) return errorDefaultsReadOnly;
  // An empty name also counts as blank, because find_first_not_of finds nothing in it. Only spaces
  // count as blank, and the length limit is counted in bytes.
  const bool blank = name.find_first_not_of(' ') == std::string_view::npos;
  if (blank || name.size() > static_cast<std::size_t>(nameLimit)) return errorSettingName;
  return 0;
}

}  // namespace tessary::settings
