/*
 * Builds and reads settings files byte by byte for the tests. The 16- and 32-bit little-endian
 * puts and gets go through at(), so an offset past the end throws instead of touching memory.
 * headerWith and blockWithDefaults lay out a version-3 header and one 9102-byte block on those
 * helpers. The file helpers read and write whole files in binary mode, and TemporaryDirectory
 * gives each fixture its own directory, deleted with its contents afterwards.
 */
#include "tests/ui/settings_layout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tessary::testkit {

// Only the low 16 bits are kept, so -1 is written as FF FF.
void putLe16At(Bytes& bytes, std::size_t offset, int value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
  bytes.at(offset + 1) = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void putLe32At(Bytes& bytes, std::size_t offset, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(u >> (8 * i));
}

int le16At(const Bytes& bytes, std::size_t offset) {
  // The cast to int16_t makes FF FF read back as -1 rather than 65535.
  return static_cast<std::int16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::int32_t le32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t u = 0;
  // Starting at the highest byte and shifting left puts byte 0 in the lowest bits.
  for (int i = 3; i >= 0; --i) u = u << 8 | bytes.at(offset + i);
  return static_cast<std::int32_t>(u);
}

Bytes headerWith(const std::vector<std::pair<int, int>>& effectIndexes) {
  Bytes header(400, 0);
  putLe32At(header, 0, 3);
  // Effects 1 to 99 each get a 4-byte slot from offset 4; effect 99's slot ends at 4 + 4 * 98 + 4
  // = 400, the header's size.
  for (int n = 1; n <= 99; ++n) putLe32At(header, headerIndexAt(n), -1);
  for (const auto& [effect, index] : effectIndexes) putLe32At(header, headerIndexAt(effect), index);
  return header;
}

Bytes blockWithDefaults(int effectNumber, const std::vector<int>& sliders) {
  Bytes block(9102, 0);
  putLe16At(block, 0, effectNumber);
  putLe16At(block, 2, 1);                  // entry 0 in use
  // Entry 0 starts at offset 2, after the block's 16-bit effect number, and its name starts 2
  // bytes into the entry, after the in-use mark.
  std::memcpy(&block[2 + 2], "Defaults", 8);  // name, zero-terminated by the zeros after it
  // Slider i of entry 0 sits at 2 + 68 + 2i, so the first two are at 70 and 72.
  for (std::size_t i = 0; i < sliders.size(); ++i) putLe16At(block, 2 + 68 + 2 * i, sliders[i]);
  return block;
}

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessary-ui-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so pattern then holds the real directory
  // name; without a directory no test here can run.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tessary::testkit
