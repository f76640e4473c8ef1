// The link from a dialog's Help button to the collection's help file: which
// file, where it lies, which topic, and what the user is told when it fails.
#pragma once

#include <string>

namespace tessary::ui {

// String holding the help file's name ("Tomex2.hlp" or "Tomex3.hlp").
inline constexpr unsigned kHelpFileNameString = 105;
// Topic of the Texture Controls dialog, the same in both help files.
inline constexpr unsigned kTextureControlsHelpTopic = 17;

// The topic of the running plug-in: its effect number.
unsigned effectHelpTopic();

// The help engine as a dialog uses it; `window` is the dialog asking.
struct HelpEngine {
  bool (*show)(void* window, const char* path, unsigned topic);  // false on failure
  void (*quit)(void* window, const char* path);
};

// One dialog's use of help, from its Help button until it closes.
class HelpLink {
 public:
  // Shows `topic` of the help file next to this library. A missing name
  // string shows message 302; any failure then shows 313. True when shown.
  bool open(const HelpEngine& engine, void* window, unsigned topic);
  // Once help was asked for, tells the engine to quit for `window`.
  void close(const HelpEngine& engine, void* window);

 private:
  std::string path_;
  bool asked_ = false;
};

}  // namespace tessary::ui
