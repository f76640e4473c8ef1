#include "ui/settings_file.h"

#include <array>

#include "core/errors.h"
#include "core/little_endian.h"
#include "platform/platform.h"

namespace tessary::settings {
namespace {

using platform::FileHandle;
using Header = std::array<std::uint8_t, headerBytes>;

constexpr std::uint32_t lockPollMilliseconds = 10;

// The file open and locked for one reading or change; leaving the scope
// unlocks and closes it.
class LockedFile {
 public:
  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() { release(); }

  // Opens `path` and takes the lock, waiting at most lockWaitMilliseconds;
  // false when the file cannot be opened or the lock is not had in time.
  bool take(const std::string& path, platform::FileMode mode, platform::FileLock kind) {
    const std::uint32_t start = platform::milliseconds();
    // More than the bound on the counter: its start may have been read late
    // within a millisecond.
    auto waited = [&] { return platform::milliseconds() - start > lockWaitMilliseconds; };
    for (;;) {
      file_ = platform::openFile(path.c_str(), mode);
      if (file_ == nullptr) return false;
      bool locked = platform::tryLockFile(file_, kind);
      while (!locked && !waited()) {
        platform::sleepMilliseconds(lockPollMilliseconds);
        locked = platform::tryLockFile(file_, kind);
      }
      // The holder before us may have deleted the file (a too-short one is
      // deleted under the lock): then the path names a new file, or none.
      if (locked && platform::isFileAt(file_, path.c_str())) return true;
      release();
      if (waited()) return false;
    }
  }
  FileHandle handle() const { return file_; }

 private:
  void release() {
    if (file_ == nullptr) return;
    platform::unlockFile(file_);
    platform::closeFile(file_);
    file_ = nullptr;
  }

  FileHandle file_ = nullptr;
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
  return openLocked(path, fresh, mode == OpenMode::readOnly ? Access::read : Access::writeOrAdd, nullptr);
}

int SettingsFile::change(const std::string& path, const SettingsBlock& fresh, const BlockChange& change) {
  return openLocked(path, fresh, Access::writeOrAdd, &change);
}

void SettingsFile::close() {
  block_.reset();
  kept_.clear();
}

int SettingsFile::openLocked(const std::string& path, const SettingsBlock& fresh, Access access,
                             const BlockChange* change) {
  close();
  path_ = path;
  index_ = -1;
  blockIsNew_ = false;
  const int effectNumber = fresh.owner().effectNumber;
  if (effectNumber < 1 || effectNumber > headerSlots) return errorSettingsFileAccess;
  const platform::FileMode mode = access == Access::read           ? platform::FileMode::read
                                  : access == Access::writeInPlace ? platform::FileMode::readWrite
                                                                   : platform::FileMode::readWriteCreate;
  LockedFile file;
  if (!file.take(path, mode, access == Access::read ? platform::FileLock::shared : platform::FileLock::exclusive)) {
    return errorSettingsFileAccess;
  }
  int result = load(file.handle(), fresh, access);
  if (result == 0 && change != nullptr && (*change)(*block_) &&
      !writeAt(file.handle(), blockOffset(index_), block_->bytes().data(), blockBytes)) {
    result = errorSettingsFileUpdate;
  }
  if (result != 0) close();
  return result;
}

int SettingsFile::load(void* file, const SettingsBlock& fresh, Access access) {
  const std::int64_t size = platform::fileSize(file);
  if (size < 0) return errorSettingsFileAccess;
  // An empty file is one just created here or by another program that has
  // not written it yet (it writes only under the lock).
  if (size == 0 && access == Access::writeOrAdd) return create(file, fresh);
  if (size == 0 && access == Access::read) {
    block_ = fresh;
    blockIsNew_ = true;
    return 0;
  }
  if (size < headerBytes) {
    if (access == Access::writeOrAdd) platform::deleteFile(path_.c_str());  // still under the lock
    return errorSettingsFileAccess;
  }
  Header header{};
  if (!readAt(file, 0, header.data(), headerBytes)) return errorSettingsFileAccess;
  if (static_cast<std::int32_t>(getLe32(header.data())) != fileVersion) return errorSettingsFileVersion;
  const int count = blockCount(header);
  if (count < 0 || size < static_cast<std::int64_t>(blockOffset(count))) return errorSettingsFileAccess;
  const int effectNumber = fresh.owner().effectNumber;
  const std::int32_t index = indexAt(header, effectNumber);

  if (index == -1) {
    if (access == Access::writeInPlace) return errorSettingsFileAccess;
    if (access == Access::writeOrAdd) {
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

int SettingsFile::create(void* file, const SettingsBlock& fresh) {
  Header header{};
  putLe32(header.data(), fileVersion);
  for (int n = 1; n <= headerSlots; ++n) setIndex(header, n, -1);
  setIndex(header, fresh.owner().effectNumber, 0);
  if (!writeAt(file, 0, header.data(), headerBytes) || !platform::writeFile(file, fresh.bytes().data(), blockBytes)) {
    platform::deleteFile(path_.c_str());  // still under the lock: no one sees the partial file
    return errorSettingsFileAccess;
  }
  block_ = fresh;
  index_ = 0;
  blockIsNew_ = true;
  return 0;
}

int SettingsFile::save(std::string_view selected, const LiveValues& values) {
  const int problem = block_->save(selected, values);
  if (problem == 0) kept_.push_back({std::string(selected), values});
  return problem;
}

int SettingsFile::saveAs(std::string_view name, const LiveValues& values) {
  const int slot = block_->saveAs(name, values);
  if (slot >= 0) kept_.push_back({std::string(name), values});
  return slot;
}

bool SettingsFile::remove(std::string_view name) {
  const bool removed = block_->remove(name);
  if (removed) kept_.push_back({std::string(name), std::nullopt});
  return removed;
}

int SettingsFile::writeBack() {
  if (!block_) return errorSettingsFileUpdate;
  const std::vector<KeptChange> kept = std::move(kept_);
  bool leftOut = false;
  const BlockChange replay = [&](SettingsBlock& stored) {
    for (const KeptChange& change : kept) {
      if (!change.values) {
        stored.remove(change.name);
      } else if (stored.saveAs(change.name, *change.values) < 0) {
        leftOut = true;
      }
    }
    return !kept.empty();
  };
  const SettingsBlock mine = *block_;
  if (openLocked(path_, mine, Access::writeInPlace, &replay) != 0) return errorSettingsFileUpdate;
  return leftOut ? errorSettingsFull : 0;
}

}  // namespace tessary::settings
