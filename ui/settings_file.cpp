#include "ui/settings_file.h"

#include "core/errors.h"
#include "core/little_endian.h"
#include "platform/platform.h"

namespace tessary::settings {
namespace {

using platform::FileHandle;
using Header = std::array<std::uint8_t, headerBytes>;

// Closes the file however the function that opened it leaves.
struct OpenedFile {
  FileHandle handle;
  explicit OpenedFile(FileHandle h) : handle(h) {}
  ~OpenedFile() { platform::closeFile(handle); }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
};

std::int32_t indexAt(const Header& header, int effectNumber) {
  return static_cast<std::int32_t>(getLe32(header.data() + 4 * effectNumber));
}

void setIndex(Header& header, int effectNumber, std::int32_t index) {
  putLe32(header.data() + 4 * effectNumber, static_cast<std::uint32_t>(index));
}

// The number of blocks the header accounts for, or -1 when its indexes are
// not the distinct numbers 0 ... count - 1 that appending blocks one after
// another produces: such a header would lead one plug-in into another's block.
int blockCount(const Header& header) {
  int count = 0;
  for (int n = 1; n <= headerSlots; ++n) count += indexAt(header, n) != -1 ? 1 : 0;
  bool seen[headerSlots] = {};
  for (int n = 1; n <= headerSlots; ++n) {
    const std::int32_t index = indexAt(header, n);
    if (index == -1) continue;
    if (index < 0 || index >= count || seen[index]) return -1;
    seen[index] = true;
  }
  return count;
}

bool writeAt(FileHandle file, std::uint32_t offset, const void* bytes, std::uint32_t size) {
  return platform::seekFile(file, offset) && platform::writeFile(file, bytes, size);
}

bool readAt(FileHandle file, std::uint32_t offset, void* bytes, std::uint32_t size) {
  return platform::seekFile(file, offset) && platform::readFile(file, bytes, size);
}

}  // namespace

int SettingsFile::open(const std::string& path, const SettingsBlock& fresh, OpenMode mode) {
  close();
  path_ = path;
  index_ = -1;
  blockIsNew_ = false;
  const int effectNumber = fresh.owner().effectNumber;
  if (effectNumber < 1 || effectNumber > headerSlots) return errorSettingsFileAccess;
  FileHandle file = platform::openFile(path.c_str(), mode == OpenMode::readOnly ? platform::FileMode::read
                                                                                 : platform::FileMode::readWrite);
  if (file == nullptr) return mode == OpenMode::readOnly ? errorSettingsFileAccess : create(fresh);
  int result = 0;
  bool tooShort = false;
  {
    OpenedFile opened(file);
    const std::int64_t size = platform::fileSize(file);
    tooShort = size >= 0 && size < headerBytes;
    result = size < 0 || tooShort ? errorSettingsFileAccess : readOrAppend(file, fresh, mode);
  }
  if (tooShort && mode == OpenMode::readWrite) platform::deleteFile(path.c_str());
  return result;
}

int SettingsFile::create(const SettingsBlock& fresh) {
  FileHandle file = platform::openFile(path_.c_str(), platform::FileMode::createNew);
  if (file == nullptr) return errorSettingsFileAccess;
  Header header{};
  putLe32(header.data(), fileVersion);
  for (int n = 1; n <= headerSlots; ++n) setIndex(header, n, -1);
  setIndex(header, fresh.owner().effectNumber, 0);
  const bool written = platform::writeFile(file, header.data(), headerBytes) &&
                       platform::writeFile(file, fresh.bytes().data(), blockBytes);
  platform::closeFile(file);
  if (!written) {
    platform::deleteFile(path_.c_str());
    return errorSettingsFileAccess;
  }
  block_ = fresh;
  index_ = 0;
  blockIsNew_ = true;
  return 0;
}

int SettingsFile::readOrAppend(void* file, const SettingsBlock& fresh, OpenMode mode) {
  Header header{};
  if (!readAt(file, 0, header.data(), headerBytes)) return errorSettingsFileAccess;
  if (static_cast<std::int32_t>(getLe32(header.data())) != fileVersion) return errorSettingsFileVersion;
  const int count = blockCount(header);
  if (count < 0 || platform::fileSize(file) < static_cast<std::int64_t>(blockOffset(count))) return errorSettingsFileAccess;
  const int effectNumber = fresh.owner().effectNumber;
  const std::int32_t index = indexAt(header, effectNumber);

  if (index == -1) {
    if (mode == OpenMode::readWrite) {
      // The block goes in first: a failure leaves the header as it was, never
      // pointing past the end of the file. Bytes after the last complete
      // block (a failed append) are overwritten.
      setIndex(header, effectNumber, count);
      if (!writeAt(file, blockOffset(count), fresh.bytes().data(), blockBytes) ||
          !writeAt(file, 0, header.data(), headerBytes)) {
        return errorSettingsFileAccess;
      }
      index_ = count;
    }
    block_ = fresh;
    blockIsNew_ = true;
    return 0;
  }

  SettingsBlock::Bytes bytes{};
  if (!readAt(file, blockOffset(index), bytes.data(), blockBytes)) return errorSettingsFileAccess;
  SettingsBlock block(fresh.owner(), bytes);
  if (block.effectNumber() != effectNumber) return errorSettingsFileAccess;  // another plug-in's block
  block_ = block;
  index_ = index;
  return 0;
}

int SettingsFile::writeBack() const {
  if (!block_ || index_ < 0) return errorSettingsFileUpdate;
  FileHandle file = platform::openFile(path_.c_str(), platform::FileMode::readWrite);
  if (file == nullptr) return errorSettingsFileUpdate;
  OpenedFile opened(file);
  const std::uint32_t offset = blockOffset(index_);
  // The slot must still hold this plug-in's block: the file may have been
  // replaced while the dialog was open.
  std::uint8_t owner[2] = {};
  if (platform::fileSize(file) < static_cast<std::int64_t>(offset) + blockBytes || !readAt(file, offset, owner, 2) ||
      static_cast<std::int16_t>(getLe16(owner)) != block_->effectNumber() ||
      !writeAt(file, offset, block_->bytes().data(), blockBytes)) {
    return errorSettingsFileUpdate;
  }
  return 0;
}

}  // namespace tessary::settings
