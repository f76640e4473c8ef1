// A help engine that records what a dialog asks of it, and the messages the
// user is shown meanwhile.
#pragma once

#include <string>
#include <vector>

#include "ui/help.h"

namespace tessary::testkit {

struct HelpCall {
  std::string what;  // "show" or "quit"
  void* window;
  std::string path;
  unsigned topic;
  bool operator==(const HelpCall&) const = default;
};

struct HelpRecorder {
  std::vector<HelpCall> calls;
  std::vector<std::string> messages;
  bool showSucceeds = true;

  HelpRecorder();   // becomes the current recorder and collects messages
  ~HelpRecorder();
  const ui::HelpEngine& engine() const;
};

inline const std::string kHelpFailure = "An error occurred while trying to display information about this effect.";
inline const std::string kResourceMissing = "An error (resource not found) prevented the completion of this operation.";

}  // namespace tessary::testkit
