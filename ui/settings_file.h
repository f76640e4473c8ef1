// The stored-settings file that all plug-ins of a collection share: a
// 400-byte header of block indexes by effect number, then one 9102-byte
// block per plug-in. Each plug-in reads and writes only its own block and
// rewrites the header only when it adds that block. Several programs use the
// file at once (the plug-ins' dialogs, tessary, the GIMP plug-in), so every
// reading holds a shared lock on it and every change an exclusive one for
// its whole span, reading the header and the block again inside the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/settings_block.h"

namespace tessary::settings {

// How long a program waits for the others to finish with the file.
constexpr std::uint32_t lockWaitMilliseconds = 5000;

enum class OpenMode {
  readWrite,  // creates the file, or appends this plug-in's block, as needed
  readOnly,   // never changes the disk: a missing file or block is made in memory
};

// A change to a plug-in's block; returns whether it changed anything.
using BlockChange = std::function<bool(SettingsBlock& block)>;

class SettingsFile {
 public:
  // Reads the block of `fresh.owner()` from the file at `path`. A missing
  // or empty file is made to hold the header and `fresh`; a file without
  // this plug-in's block gets `fresh` appended. Returns 0, errorSettingsFileVersion
  // for a file of another version, or errorSettingsFileAccess for a file that
  // cannot be created, opened, locked in time or read, or is damaged (a file
  // shorter than its header is deleted, in readWrite mode).
  int open(const std::string& path, const SettingsBlock& fresh, OpenMode mode);
  // Opens as readWrite does and, inside the same lock, applies `change` to
  // the block as stored and writes the block in place when it changed.
  // Returns what open returns, or errorSettingsFileUpdate when the block
  // could not be written.
  int change(const std::string& path, const SettingsBlock& fresh, const BlockChange& change);

  bool isOpen() const { return block_.has_value(); }
  // Whether open made the block from the defaults (no block was stored).
  bool blockIsNew() const { return blockIsNew_; }
  int index() const { return index_; }
  const SettingsBlock& block() const { return *block_; }

  // The dialog's Save, Save As and Remove, as SettingsBlock does them, on the
  // block in memory; each one done is also kept for the write-back.
  int save(std::string_view selected, const LiveValues& values);
  int saveAs(std::string_view name, const LiveValues& values);
  bool remove(std::string_view name);

  // Makes the changes kept since open again on this plug-in's block as
  // stored now (what other programs saved meanwhile stays) and writes it in
  // place, inside one lock: a name stored goes to the first used entry of
  // that name, else to the first free one; a name removed frees the first
  // entry of that name. Never creates the file or the block. Returns 0;
  // errorSettingsFull when a name found no free entry (it is left out, the
  // other changes are written); errorSettingsFileUpdate when the file
  // cannot be opened, locked in time, read or written (nothing is written).
  int writeBack();
  void close();

  static constexpr std::uint32_t blockOffset(int index) {
    return headerBytes + blockBytes * static_cast<std::uint32_t>(index);
  }

 private:
  // How far an opening may go: read; write the block where it is; or
  // also create the file or append the block.
  enum class Access { read, writeInPlace, writeOrAdd };
  // A change kept for the write-back: values stored under the name, or,
  // without values, the name removed.
  struct KeptChange {
    std::string name;
    std::optional<LiveValues> values;
  };

  int openLocked(const std::string& path, const SettingsBlock& fresh, Access access, const BlockChange* change);
  int load(void* file, const SettingsBlock& fresh, Access access);
  int create(void* file, const SettingsBlock& fresh);

  std::string path_;
  std::optional<SettingsBlock> block_;
  int index_ = -1;
  bool blockIsNew_ = false;
  std::vector<KeptChange> kept_;
};

}  // namespace tessary::settings
