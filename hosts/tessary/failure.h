// The command line's failures, each with the exit status it ends in.
#pragma once

#include <stdexcept>
#include <string>

namespace tessary::cli {

enum ExitStatus { exitSuccess = 0, exitStopped = 1, exitUsage = 2, exitImageFile = 3 };

// Raised where a command finds it cannot go on; main prints the line and
// exits with the status.
struct Failure : std::runtime_error {
  Failure(ExitStatus status, const std::string& line) : std::runtime_error(line), status(status) {}
  ExitStatus status;
};

inline Failure usageError(const std::string& line) { return Failure(exitUsage, line); }

}  // namespace tessary::cli
