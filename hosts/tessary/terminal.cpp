/*
 * Lets Ctrl-C raise a flag that interrupted() polls, and draws a percentage progress bar on
 * stderr, redrawn in place on one line with a carriage return.
 */
#include "hosts/tessary/terminal.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace tessary::cli {
namespace {

// Written only by the handler; sig_atomic_t and volatile keep that write visible to interrupted().
volatile std::sig_atomic_t interruptSeen = 0;

void onInterrupt(int) { interruptSeen = 1; }

constexpr int barWidth = 30;

}  // namespace

void catchInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  action.sa_flags = SA_RESETHAND;  // the second Ctrl-C gets the default action
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool interrupted() { return interruptSeen != 0; }

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(isatty(STDERR_FILENO) == 1) {}

void ProgressBar::update(std::int32_t done, std::int32_t total) {
  if (!enabled_ || total <= 0) return;
  // done is capped at total and multiplied in 64 bits; 150 of 200 gives 75, and the bar is redrawn
  // only when that number changes.
  const int percent = static_cast<int>(100LL * (done < total ? done : total) / total);
  if (percent == percent_) return;
  percent_ = percent;
  // 75 percent of a 30-character bar fills 22 characters.
  const int filled = percent * barWidth / 100;
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled, "##############################",
               barWidth - filled, "", percent);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::clear() {
  if (!drawn_) return;
  // \033[K erases the bar from the start of its line; percent_ is reset so the next update draws
  // again.
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
  percent_ = -1;
}

}  // namespace tessary::cli
