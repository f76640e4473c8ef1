// One plug-in's block of the stored-settings file: 26 named entries, the
// first always the defaults, kept as the block's own bytes so that fields
// this plug-in does not use keep whatever they held.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/framework.h"

namespace tessary::settings {

constexpr std::int32_t fileVersion = 3;
constexpr int headerSlots = 99;  // effect numbers 1 ... 99
constexpr std::uint32_t headerBytes = 400;
constexpr std::uint32_t blockBytes = 9102;
constexpr int entryCount = 26;
constexpr std::uint32_t entryBytes = 350;
constexpr std::uint32_t nameFieldBytes = 66;
constexpr int nameLimit = 32;  // characters a user may give a name
constexpr std::int16_t textureTypeFile = 4;

static_assert(2 + entryCount * entryBytes == blockBytes);
static_assert(4 + 4 * headerSlots == headerBytes);

// What the file needs to know of the plug-in that owns a block: its slot in
// the header and which of an entry's fields are its own.
struct SettingsOwner {
  std::int16_t effectNumber;
  int sliderCount;  // the first sliderCount slider values are stored
  bool hasTexture;  // the five texture fields, and the path for type 4
};

// A plug-in's default values: its three slider defaults and its texture
// defaults with an empty path.
LiveValues defaultValuesOf(const EffectConstants& constants);

class SettingsBlock {
 public:
  using Bytes = std::array<std::uint8_t, blockBytes>;

  // A new block: entry 0 in use, named `defaultsName` (cut to its field),
  // holding `defaults`; entries 1 to 25 free; every other byte zero.
  static SettingsBlock fresh(const SettingsOwner& owner, const LiveValues& defaults, std::string_view defaultsName);
  // A block as read from a file.
  SettingsBlock(const SettingsOwner& owner, const Bytes& bytes) : owner_(owner), bytes_(bytes) {}

  const Bytes& bytes() const { return bytes_; }
  const SettingsOwner& owner() const { return owner_; }
  std::int16_t effectNumber() const;

  bool isUsed(int slot) const;
  // The entry's name up to its terminator, or the whole field less one byte
  // when the terminator is missing.
  std::string name(int slot) const;
  // The first used entry, in slot order, named exactly `name`; -1 if none.
  int find(std::string_view name) const;
  // Names of the used entries in slot order: what the dialog lists.
  std::vector<std::string> names() const;
  int listedCount() const;

  // Entry -> live values: the owner's sliders, its texture fields, and the
  // path only when the stored type is a file.
  void load(int slot, LiveValues& values) const;
  // Live values -> entry, which becomes used; the path only for type 4.
  void store(int slot, const LiveValues& values);

  // Save: overwrites the entry named `selected`. Returns errorSettingsFileUpdate
  // when no such entry is listed, else 0.
  int save(std::string_view selected, const LiveValues& values);
  // Save As is refused while 26 names are listed.
  bool isFull() const { return listedCount() >= entryCount; }
  // Save As with a name given: overwrites the entry of that name, or fills
  // the first free one. Returns the slot, or -1 when every slot is used.
  int saveAs(std::string_view name, const LiveValues& values);
  // Remove: frees the first entry named `name` (its bytes stay); false when
  // none is listed.
  bool remove(std::string_view name);
  // The first used entry whose stored sliders (as many as the owner has)
  // equal the live ones; entry 0 when none does; -1 when entry 0 is free too.
  int matching(const LiveValues& values) const;

 private:
  std::uint8_t* entry(int slot) { return bytes_.data() + 2 + entryBytes * slot; }
  const std::uint8_t* entry(int slot) const { return bytes_.data() + 2 + entryBytes * slot; }
  void setName(int slot, std::string_view name);

  SettingsOwner owner_;
  Bytes bytes_{};
};

// Whether `name` is the defaults' name regardless of case ("Defaults",
// "DEFAULTS"): that entry can be neither overwritten nor removed.
bool isDefaultsName(std::string_view name, std::string_view defaultsName);
// The refusal of a name typed for Save As: errorDefaultsReadOnly for the
// defaults' name in any case; errorSettingName for an empty name, one of
// spaces only, or one longer than nameLimit; 0 for an acceptable name.
int settingNameProblem(std::string_view name, std::string_view defaultsName);

}  // namespace tessary::settings
