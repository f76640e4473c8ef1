// Hands arbitrary bytes to the stored-settings file as a collection's file
// on disk, and does with it what its users do for plug-ins of both
// collections: list it, save and remove a name in one locked change (as
// tessary and the GIMP plug-in do), and open, change and write back (as the
// dialog does). A damaged file ends in 304 or 322 and stays as it was (one
// shorter than its header is deleted); a valid one changes only in the
// plug-in's own block, and where that block is added, in the header's slot
// for it and the block appended.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "ui/settings_file.h"

namespace {

using namespace tessary;
using settings::OpenMode;
using settings::SettingsBlock;
using settings::SettingsFile;
using Bytes = std::vector<std::uint8_t>;

// dovrak (two sliders), welmor (texture only), hesket (three sliders),
// dranth (sliders and texture).
const settings::SettingsOwner owners[] = {{11, 2, false}, {15, 0, true}, {5, 3, false}, {3, 2, true}};

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// A folder of the fuzzer's own for the file, removed when it ends; in
// memory where the system offers it, since a disk's file system may write a
// file that is emptied and written again out at once.
struct Scratch {
  std::string folder = (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                  : std::filesystem::temp_directory_path()) /
                       "tessary-settings-fuzz-XXXXXX";
  Scratch() { require(mkdtemp(folder.data()) != nullptr); }
  ~Scratch() { std::filesystem::remove_all(folder); }
};

const std::string& scratchPath() {
  static const Scratch scratch;
  static const std::string path = scratch.folder + "/Tomex2.set";
  return path;
}

void writeAll(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  require(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
}

// The file's bytes, none with `exists` false when it is gone.
Bytes readAll(const std::string& path, bool& exists) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  exists = file != nullptr;
  if (!exists) return bytes;
  std::uint8_t buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file))
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

Bytes readAll(const std::string& path) {
  bool exists = false;
  Bytes bytes = readAll(path, exists);
  require(exists);
  return bytes;
}

std::int32_t le32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                   static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Where the owner's block lies by the header alone (its index, or the next
// one after the blocks the header counts when it has none) and whether it
// was there.
struct OwnBlock {
  std::size_t start;
  bool added;
};
OwnBlock ownBlockIn(const Bytes& header, int effectNumber) {
  int count = 0;
  for (int n = 1; n <= 99; ++n) count += le32(header, 4 * n) != -1 ? 1 : 0;
  const std::int32_t index = le32(header, 4 * effectNumber);
  return {400 + 9102 * static_cast<std::size_t>(index == -1 ? count : index), index == -1};
}

// Every byte of `after` outside the owner's block (and its header slot
// when the block was added) is the byte of `before`.
void requireOnlyOwnBlockChanged(const Bytes& before, const Bytes& after, int effectNumber) {
  const OwnBlock own = ownBlockIn(before, effectNumber);
  const std::size_t end = own.start + 9102;
  require(after.size() == (own.added ? std::max(before.size(), end) : before.size()));
  const std::size_t slot = 4 * static_cast<std::size_t>(effectNumber);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= own.start && i < end) continue;
    if (own.added && i >= slot && i < slot + 4) continue;
    require(after[i] == before[i]);
  }
  if (own.added) require(le32(after, slot) == static_cast<std::int32_t>((own.start - 400) / 9102));
}

int usedNamed(const SettingsBlock& block, const std::string& name) {
  int count = 0;
  for (int slot = 0; slot < settings::entryCount; ++slot)
    count += block.isUsed(slot) && block.name(slot) == name ? 1 : 0;
  return count;
}

// Reads every entry as the dialog and `tessary settings EFFECT` list them.
void list(const SettingsBlock& block) {
  for (int slot = 0; slot < settings::entryCount; ++slot) {
    LiveValues values{};
    block.load(slot, values);
    require(block.name(slot).size() < settings::nameFieldBytes);
    require(values.texture.path[texturePathBytes - 1] == '\0');
  }
  block.names();
}

void exercise(const settings::SettingsOwner& owner, const Bytes& original) {
  const std::string& path = scratchPath();
  writeAll(path, original);
  LiveValues values{};
  values.sliderValue1 = 3;
  values.texture = {4, 120, 10, 1, 2, "/fuzz/texture.tif"};
  const SettingsBlock fresh = SettingsBlock::fresh(owner, values, "Defaults");

  SettingsFile reader;
  const int read = reader.open(path, fresh, OpenMode::readOnly);
  if (read == 0) list(reader.block());
  require(readAll(path) == original);

  std::string removed;
  int namedBefore = 0;
  bool fits = false;
  SettingsFile host;
  const int changed = host.change(path, fresh, [&](SettingsBlock& block) {
    for (const std::string& name : block.names()) {
      if (name != "Defaults" && name != "Fuzz") removed = name;
    }
    namedBefore = usedNamed(block, removed);
    fits = usedNamed(block, "Fuzz") > 0 || block.listedCount() < settings::entryCount;
    block.saveAs("Fuzz", values);
    if (!removed.empty()) block.remove(removed);
    return true;
  });
  if (changed != 0) {
    require(changed == errorSettingsFileAccess || changed == errorSettingsFileVersion);
    require(read == changed);  // the reader found the same fault
    bool exists = false;
    const Bytes after = readAll(path, exists);
    const bool tooShort = !original.empty() && original.size() < settings::headerBytes;
    require(tooShort ? !exists : exists && after == original);
    return;
  }
  require(read == 0);
  const Bytes afterHost = readAll(path);
  if (original.empty()) {
    require(afterHost.size() == settings::headerBytes + settings::blockBytes &&
            le32(afterHost, 4 * owner.effectNumber) == 0);
  } else {
    requireOnlyOwnBlockChanged(original, afterHost, owner.effectNumber);
  }
  require(reader.open(path, fresh, OpenMode::readOnly) == 0);
  list(reader.block());
  require((usedNamed(reader.block(), "Fuzz") > 0) == fits);
  if (!removed.empty()) require(usedNamed(reader.block(), removed) == namedBefore - 1);

  SettingsFile dialog;
  require(dialog.open(path, fresh, OpenMode::readWrite) == 0);
  dialog.saveAs("Dialog", values);
  dialog.remove("Fuzz");
  require(dialog.writeBack() == 0);  // no one else changed the block meanwhile
  requireOnlyOwnBlockChanged(afterHost, readAll(path), owner.effectNumber);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes original(data, data + size);
  for (const settings::SettingsOwner& owner : owners) exercise(owner, original);
  return 0;
}
