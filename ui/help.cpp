#include "ui/help.h"

#include "core/errors.h"
#include "core/framework.h"
#include "platform/platform.h"
#include "ui/plugin_settings.h"

namespace tessary::ui {
namespace {

// Why the help file could not be named; the first message shown, if any.
enum class PathFailure { none, nameMissing, noFile };

PathFailure helpFilePath(std::string& path) {
  char name[64];
  if (platform::loadString(kHelpFileNameString, name, sizeof name) == 0) return PathFailure::nameMissing;
  char library[260];
  if (!platform::modulePath(library, sizeof library)) return PathFailure::noFile;
  path = settingsPathBeside(library, name);
  if (path.empty()) return PathFailure::noFile;
  // The engine would ask the user to look for a missing file; say it here.
  platform::FileHandle file = platform::openFile(path.c_str(), platform::FileMode::read);
  if (file == nullptr) return PathFailure::noFile;
  platform::closeFile(file);
  return PathFailure::none;
}

}  // namespace

unsigned effectHelpTopic() {
  return framework.effect != nullptr ? static_cast<unsigned>(framework.effect->constants.effectNumber) : 0;
}

bool HelpLink::open(const HelpEngine& engine, void* window, unsigned topic) {
  std::string path;
  PathFailure failure = helpFilePath(path);
  if (failure == PathFailure::none) {
    path_ = path;
    asked_ = true;
    if (engine.show(window, path_.c_str(), topic)) return true;
  }
  if (failure == PathFailure::nameMissing) showError(errorResourceMissing);
  showError(errorHelp);
  return false;
}

void HelpLink::close(const HelpEngine& engine, void* window) {
  if (!asked_) return;
  engine.quit(window, path_.c_str());
  asked_ = false;
}

}  // namespace tessary::ui
