// The stored-settings file written out byte by byte from its documented
// layout, independently of the code under test, and small file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessary::testkit {

using Bytes = std::vector<std::uint8_t>;

void putLe16At(Bytes& bytes, std::size_t offset, int value);
void putLe32At(Bytes& bytes, std::size_t offset, std::int32_t value);
int le16At(const Bytes& bytes, std::size_t offset);  // signed
std::int32_t le32At(const Bytes& bytes, std::size_t offset);

// Offsets: header index of effect n, block i, entry k of block i.
constexpr std::size_t headerIndexAt(int effectNumber) { return 4 + 4 * (effectNumber - 1); }
constexpr std::size_t blockAt(int index) { return 400 + 9102 * static_cast<std::size_t>(index); }
constexpr std::size_t entryAt(int index, int entry) { return blockAt(index) + 2 + 350 * static_cast<std::size_t>(entry); }

// A version-3 header whose indexes are all -1 but those given.
Bytes headerWith(const std::vector<std::pair<int, int>>& effectIndexes);
// A block owned by `effectNumber`, entry 0 "Defaults" in use with the
// given sliders (as many as given), entries 1 ... 25 free, zero elsewhere.
Bytes blockWithDefaults(int effectNumber, const std::vector<int>& sliders);

Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);

// A fresh empty directory under the system's temporary directory, removed
// with its files when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tessary::testkit
