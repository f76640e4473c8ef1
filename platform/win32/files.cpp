// Files and time on the Win32 API; whole-file locks with LockFileEx.
#include <windows.h>

#include "platform/platform.h"

namespace tessary::platform {

namespace {

// Programs that share a file open it side by side and take turns through
// the locks below; the lock holder may delete it.
constexpr DWORD everyoneShares = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

FileHandle openFile(const char* path, FileMode mode) {
  DWORD access = mode == FileMode::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = mode == FileMode::create            ? CREATE_ALWAYS
                      : mode == FileMode::createNew       ? CREATE_NEW
                      : mode == FileMode::readWriteCreate ? OPEN_ALWAYS
                                                          : OPEN_EXISTING;
  HANDLE file = CreateFileA(path, access, everyoneShares, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void closeFile(FileHandle file) {
  if (file != nullptr) CloseHandle(file);
}

bool readFile(FileHandle file, void* buffer, std::uint32_t bytes) {
  DWORD done = 0;
  return ReadFile(file, buffer, bytes, &done, nullptr) && done == bytes;
}

bool writeFile(FileHandle file, const void* buffer, std::uint32_t bytes) {
  DWORD done = 0;
  return WriteFile(file, buffer, bytes, &done, nullptr) && done == bytes;
}

bool seekFile(FileHandle file, std::uint32_t offset) {
  return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

std::int64_t fileSize(FileHandle file) {
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
  return (static_cast<std::int64_t>(high) << 32) | low;
}

bool deleteFile(const char* path) { return DeleteFileA(path) != 0; }

bool tryLockFile(FileHandle file, FileLock kind) {
  OVERLAPPED range{};  // from offset 0 on, however long the file grows
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == FileLock::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &range) != 0;
}

void unlockFile(FileHandle file) {
  OVERLAPPED range{};
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &range);
}

bool isFileAt(FileHandle file, const char* path) {
  // A file deleted while open stays reachable by its path until its last
  // handle is closed.
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) || standard.DeletePending) {
    return false;
  }
  HANDLE named = CreateFileA(path, 0, everyoneShares, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = GetFileInformationByHandle(file, &a) && GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

void sleepMilliseconds(std::uint32_t ms) { Sleep(ms); }

std::uint32_t milliseconds() { return GetTickCount(); }

}  // namespace tessary::platform
