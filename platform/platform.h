// The few services Tessary takes from the operating system. win32/ implements
// them on the real API, posix/ on the C library for the native build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessary::platform {

// ---- Movable memory blocks ----------------------------------------------
// A block is allocated unlocked, locked to obtain its address, and released
// through the handle recovered from that address.
using MemoryHandle = void*;

MemoryHandle allocateMemory(std::uint32_t bytes);  // null on failure
std::uint32_t memorySize(MemoryHandle handle);     // actual size, 0 when unknown
void* lockMemory(MemoryHandle handle);             // null on failure
MemoryHandle memoryHandle(const void* lockedAddress);
void unlockMemory(MemoryHandle handle);
void freeMemory(MemoryHandle handle);

// ---- Module resources -----------------------------------------------------
// Copies string `id` of the module's string table into `buffer` (at most
// size - 1 characters, always terminated); returns the length, 0 if absent.
int loadString(unsigned id, char* buffer, int size);

// A raw resource of the module by type name and numeric id; null if absent.
struct RawResource {
  const std::uint8_t* data;
  std::uint32_t size;
};
RawResource findResource(const char* type, unsigned id);

// Full path of the module's own library file; false when it cannot be found.
bool modulePath(char* buffer, std::size_t size);

// ---- User interface --------------------------------------------------------
enum class MessageIcon { hand, exclamation };
// Shows `text` with an OK button, owned by the active window. Returns the
// answer (1 for OK).
int showMessageBox(const char* text, MessageIcon icon);

using CursorHandle = void*;
enum class SystemCursor { arrow, wait };
CursorHandle loadSystemCursor(SystemCursor which);
CursorHandle loadModuleCursor(const char* name);
void setCursor(CursorHandle cursor);

// The parent window for dialogs is the host's; it is kept as an opaque value.
using WindowHandle = void*;

// ---- Files --------------------------------------------------------------------
using FileHandle = void*;
// create replaces any file of that name; createNew fails when one exists;
// readWriteCreate opens the file or makes an empty one, never truncating.
enum class FileMode { read, readWrite, create, createNew, readWriteCreate };
FileHandle openFile(const char* path, FileMode mode);  // null on failure
void closeFile(FileHandle file);
bool readFile(FileHandle file, void* buffer, std::uint32_t bytes);   // all or false
bool writeFile(FileHandle file, const void* buffer, std::uint32_t bytes);
bool seekFile(FileHandle file, std::uint32_t offset);
std::int64_t fileSize(FileHandle file);  // -1 on failure
bool deleteFile(const char* path);

// Advisory locks over a whole open file, honoured by every program that
// takes them: many holders of a shared lock, or one of an exclusive lock.
// Closing the file gives its lock up.
enum class FileLock { shared, exclusive };
bool tryLockFile(FileHandle file, FileLock kind);  // one attempt, no waiting
void unlockFile(FileHandle file);
// Whether `path` still names the file that `file` has open (it may have
// been deleted or replaced since it was opened).
bool isFileAt(FileHandle file, const char* path);
void sleepMilliseconds(std::uint32_t ms);

// ---- Time -----------------------------------------------------------------------
std::uint32_t milliseconds();  // a monotonic millisecond counter

}  // namespace tessary::platform
