// Files and time on the C library; whole-file locks with flock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/platform.h"

namespace tessary::platform {

namespace {

// Locks act on the descriptor beneath the stdio stream.
int descriptorOf(FileHandle file) { return fileno(static_cast<std::FILE*>(file)); }

// stdio has no mode that creates a missing file without truncating one.
std::FILE* openOrCreate(const char* path) {
  // With no O_TRUNC, an existing file keeps its bytes. A new file gets mode 0666 less the umask,
  // and O_CLOEXEC keeps the descriptor out of child programs.
  const int descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = fdopen(descriptor, "r+b");
  // When fdopen fails, the descriptor is closed here because no stream owns it.
  if (stream == nullptr) close(descriptor);
  return stream;
}

}  // namespace

FileHandle openFile(const char* path, FileMode mode) {
  if (mode == FileMode::readWriteCreate) return openOrCreate(path);
  // The "x" flag makes fopen fail when the file already exists, which gives createNew its meaning.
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
  // A short read, including one that stops at end of file, counts as failure.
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
  // The current position is saved and restored around the seek to the end, so callers keep their
  // place in the file.
  long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(stream);
  std::fseek(stream, here, SEEK_SET);
  return size;
}

bool deleteFile(const char* path) { return std::remove(path) == 0; }

bool tryLockFile(FileHandle file, FileLock kind) {
  // LOCK_NB makes flock return at once instead of waiting. A call cut short by a signal (EINTR) is
  // retried, so only a real refusal or error returns false.
  const int operation = (kind == FileLock::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int result;
  do {
    result = flock(descriptorOf(file), operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void unlockFile(FileHandle file) { flock(descriptorOf(file), LOCK_UN); }

bool isFileAt(FileHandle file, const char* path) {
  struct stat opened {}, named {};
  // Device and inode must both match. A deleted or replaced path fails stat or names a different
  // inode.
  return fstat(descriptorOf(file), &opened) == 0 && stat(path, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

void sleepMilliseconds(std::uint32_t ms) {
  // For 2500 ms this gives 2 s and 500,000,000 ns. nanosleep writes the time left into pause, so a
  // sleep cut short by a signal resumes for the remainder only.
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

std::uint32_t milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The count truncates to 32 bits, so it wraps after about 49.7 days. Differences taken in
  // unsigned arithmetic still work across a wrap.
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace tessary::platform
