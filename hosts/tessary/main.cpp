// tessary: applies Tessary's effects to image files from the
// command line, loading each plug-in library as a host application does.
#include <cstdio>
#include <cstring>

#include "hosts/tessary/commands.h"
#include "hosts/tessary/usage.h"

// Splits the arguments into a command and the rest, answers help and version requests itself, and
// hands every other command to its handler, returning that handler's exit status. Help is checked
// first: a bare --help, -h or help prints the general usage, and COMMAND --help or -h prints that
// command's usage when usageOf returns one for it. A Failure thrown anywhere, including the usage
// errors for a missing or unknown command, is printed to standard error after 'tessary:', and its
// status becomes the exit status.
int main(int argc, char** argv) {
  using namespace tessary::cli;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string command = arguments.empty() ? "" : arguments[0];
  const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  try {
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(usageOf(""), stdout);
      return exitSuccess;
    }
    if (usageOf(command) != nullptr && !rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
      std::fputs(usageOf(command), stdout);
      return exitSuccess;
    }
    if (command == "--version") {
      std::printf("tessary %s\n", TESSARY_VERSION);
      return exitSuccess;
    }
    if (command == "list") return listEffects(rest);
    if (command == "apply") return applyEffect(rest);
    if (command == "demo") return runDemo(rest);
    if (command == "settings") return storedSettings(rest);
    if (command.empty()) throw usageError("a command is needed: list, apply, demo or settings (see 'tessary --help')");
    throw usageError("unknown command '" + command + "' (commands: list, apply, demo, settings; see 'tessary --help')");
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tessary: %s\n", failure.what());
    return failure.status;
  }
}
