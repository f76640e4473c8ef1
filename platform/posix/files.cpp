// Files and time on the C library.
#include <cstdio>
#include <ctime>

#include "platform/platform.h"

namespace tessary::platform {

FileHandle openFile(const char* path, FileMode mode) {
  const char* how = mode == FileMode::read        ? "rb"
                    : mode == FileMode::readWrite ? "r+b"
                    : mode == FileMode::create    ? "w+b"
                                                  : "w+bx";
  return std::fopen(path, how);
}

void closeFile(FileHandle file) {
  if (file != nullptr) std::fclose(static_cast<std::FILE*>(file));
}

bool readFile(FileHandle file, void* buffer, std::uint32_t bytes) {
  return std::fread(buffer, 1, bytes, static_cast<std::FILE*>(file)) == bytes;
}

// Flushed at once, so that a disk that cannot take the bytes is reported
// here rather than lost when the file is closed.
bool writeFile(FileHandle file, const void* buffer, std::uint32_t bytes) {
  auto* stream = static_cast<std::FILE*>(file);
  return std::fwrite(buffer, 1, bytes, stream) == bytes && std::fflush(stream) == 0;
}

bool seekFile(FileHandle file, std::uint32_t offset) {
  return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), SEEK_SET) == 0;
}

std::int64_t fileSize(FileHandle file) {
  auto* stream = static_cast<std::FILE*>(file);
  long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(stream);
  std::fseek(stream, here, SEEK_SET);
  return size;
}

bool deleteFile(const char* path) { return std::remove(path) == 0; }

std::uint32_t milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace tessary::platform
