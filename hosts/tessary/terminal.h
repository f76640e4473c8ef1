// What the command line shows on the terminal while an effect runs, and how
// Ctrl-C reaches the plug-in's abort polling.
#pragma once

#include <cstdint>
#include <string>

namespace tessary::cli {

// A progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar() { clear(); }
  void update(std::int32_t done, std::int32_t total);
  // Removes the bar, so that a message can take its line.
  void clear();

 private:
  std::string label_;
  bool enabled_;
  bool drawn_ = false;
  int percent_ = -1;
};

// From now on the first Ctrl-C asks the running effect to stop; a second
// one ends the program at once.
void catchInterrupt();
bool interrupted();

}  // namespace tessary::cli
