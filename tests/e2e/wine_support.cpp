#include "tests/e2e/wine_support.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/e2e/registration.h"

namespace tessary::e2e {
namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.push_back(line);
  }
  return result;
}

}  // namespace

const std::string windowsBuild = environmentValue("TESSARY_WINDOWS_BUILD");
const std::string wine = environmentValue("TESSARY_WINE");
const std::string winhost = windowsBuild + "/bin/winhost.exe";
const std::string windowsPlugins = windowsBuild + "/bin";
const std::string windowsProbes = windowsBuild + "/tests/probe";
const std::string nativePlugins = NATIVE_PLUGIN_DIRECTORY;
const std::string nativeProbes = NATIVE_PROBE_DIRECTORY;
const std::string tessary = TESSARY_PROGRAM;
const std::string pictures = PICTURE_DIRECTORY;

std::vector<std::string> nativePluginNames() {
  std::vector<std::string> names;
  for (const std::string& name : allPlugins) {
    if (fileExists(nativePlugins + "/lib" + name + ".so")) names.push_back(name);
  }
  return names;
}

bool WinhostResult::has(const std::string& line) const {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> WinhostResult::startingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

WinhostResult winhostRun(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {wine, winhost});
  const CommandResult run = runCommand(arguments);
  return {run.status, lines(run.out)};
}

Scratch::Scratch(int width, int height, int planes) : input(testPattern(width, height, planes)) {
  in = dir.path(planes == 3 ? "in.ppm" : "in.pgm");
  out = dir.path(planes == 3 ? "out.ppm" : "out.pgm");
  writeNetpbm(in, input);
}

}  // namespace tessary::e2e
