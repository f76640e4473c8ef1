// The stored-settings file that all plug-ins of a collection share: a
// 400-byte header of block indexes by effect number, then one 9102-byte
// block per plug-in. Each plug-in reads and writes only its own block and
// rewrites the header only when it adds that block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/settings_block.h"

namespace tessary::settings {

enum class OpenMode {
  readWrite,  // creates the file, or appends this plug-in's block, as needed
  readOnly,   // never changes the disk: a missing file or block is made in memory
};

class SettingsFile {
 public:
  // Reads the block of `fresh.owner()` from the file at `path`. A missing
  // file is created holding the header and `fresh`; a file without this
  // plug-in's block gets `fresh` appended. Returns 0, errorSettingsFileVersion
  // for a file of another version, or errorSettingsFileAccess for a file that
  // cannot be created, opened or read, or is damaged (a file shorter than its
  // header is deleted, in readWrite mode).
  int open(const std::string& path, const SettingsBlock& fresh, OpenMode mode);

  bool isOpen() const { return block_.has_value(); }
  // Whether open made the block from the defaults (no block was stored).
  bool blockIsNew() const { return blockIsNew_; }
  int index() const { return index_; }
  SettingsBlock& block() { return *block_; }
  const SettingsBlock& block() const { return *block_; }

  // Writes the block in place, over this plug-in's own block only. Returns 0
  // or errorSettingsFileUpdate.
  int writeBack() const;
  void close() { block_.reset(); }

  static constexpr std::uint32_t blockOffset(int index) { return headerBytes + blockBytes * static_cast<std::uint32_t>(index); }

 private:
  int create(const SettingsBlock& fresh);
  int readOrAppend(void* file, const SettingsBlock& fresh, OpenMode mode);

  std::string path_;
  std::optional<SettingsBlock> block_;
  int index_ = -1;
  bool blockIsNew_ = false;
};

}  // namespace tessary::settings
