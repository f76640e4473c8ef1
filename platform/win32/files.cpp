// Files and time on the Win32 API.
#include <windows.h>

#include "platform/platform.h"

namespace tessary::platform {

FileHandle openFile(const char* path, FileMode mode) {
  DWORD access = mode == FileMode::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = mode == FileMode::create ? CREATE_ALWAYS : mode == FileMode::createNew ? CREATE_NEW : OPEN_EXISTING;
  HANDLE file = CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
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

std::uint32_t milliseconds() { return GetTickCount(); }

}  // namespace tessary::platform
