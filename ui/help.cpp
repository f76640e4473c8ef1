#include "ui/help.h"

#include <cstring>

#include "core/errors.h"
#include "core/framework.h"
#include "platform/platform.h"

namespace tessary::ui {
namespace {

// Why the help file could not be named; the first message shown, if any.
enum class PathFailure { none, nameMissing, noFile };

PathFailure helpFilePath(char* path, std::size_t size) {
  char name[64];
  if (platform::loadString(kHelpFileNameString, name, sizeof name) == 0) return PathFailure::nameMissing;
  char library[260];
  if (!platform::modulePath(library, sizeof library)) return PathFailure::noFile;
  if (!fileBesideLibrary(library, name, path, size)) return PathFailure::noFile;
  // The engine would ask the user to look for a missing file; say it here.
  platform::FileHandle file = platform::openFile(path, platform::FileMode::read);
  if (file == nullptr) return PathFailure::noFile;
  platform::closeFile(file);
  return PathFailure::none;
}

}  // namespace

unsigned effectHelpTopic() {
  return framework.effect != nullptr ? static_cast<unsigned>(framework.effect->constants.effectNumber) : 0;
}

bool fileBesideLibrary(const char* libraryPath, const char* name, char* path, std::size_t size) {
  const char* separator = nullptr;
  for (const char* c = libraryPath; *c != '\0'; ++c) {
    if (*c == '\\' || *c == '/') separator = c;
  }
  if (separator == nullptr) return false;
  std::size_t directory = static_cast<std::size_t>(separator - libraryPath) + 1;
  std::size_t nameLength = std::strlen(name);
  if (directory + nameLength + 1 > size) return false;
  std::memcpy(path, libraryPath, directory);
  std::memcpy(path + directory, name, nameLength + 1);
  return true;
}

bool HelpLink::open(const HelpEngine& engine, void* window, unsigned topic) {
  PathFailure failure = helpFilePath(path_, sizeof path_);
  if (failure == PathFailure::none) {
    asked_ = true;
    if (engine.show(window, path_, topic)) return true;
  }
  if (failure == PathFailure::nameMissing) showError(errorResourceMissing);
  showError(errorHelp);
  return false;
}

void HelpLink::close(const HelpEngine& engine, void* window) {
  if (!asked_) return;
  engine.quit(window, path_);
  asked_ = false;
}

}  // namespace tessary::ui
