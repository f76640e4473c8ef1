/*
 * Shared setup for the wine end-to-end tests. It holds the paths read from the environment and
 * from build definitions, and it runs winhost under wine, splitting the output into lines that
 * WinhostResult searches. It also writes scratch inputs and a photograph in both PNG and netpbm
 * form. NativePlugin loads a native plug-in library to read its constants and strings.
 * defaultValues and valueOptions turn those constants into matching options for the native tessary
 * program and for winhost, so both builds run with the same values.
 */
#include "tests/e2e/wine_support.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/e2e/registration.h"

namespace tessary::e2e {
namespace {

std::string environmentValue(const char* name) {
  // An unset variable gives an empty string; the tests then assert that windowsBuild and wine are
  // not empty.
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A trailing carriage return is dropped so that output written with CRLF line ends compares
    // equal to plain text; a final newline adds no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.push_back(line);
  }
  return result;
}

}  // namespace

// These are defined in order in one translation unit, so windowsBuild is set before winhost and
// the other paths are built from it; unset, winhost becomes "/bin/winhost.exe".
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
  // Names keep the order of allPlugins, and any whose .so was not built are skipped.
  for (const std::string& name : allPlugins) {
    if (fileExists(nativePlugins + "/lib" + name + ".so")) names.push_back(name);
  }
  return names;
}

bool WinhostResult::has(const std::string& line) const {
  // The match is on whole lines only; a line that merely contains the text does not count.
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> WinhostResult::startingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    // rfind with position 0 matches the prefix only at the start of a line; the matches keep
    // output order.
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

std::string WinhostResult::transcript() const {
  std::string text = "winhost exited with " + std::to_string(status) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  // Status first, then every stdout line, then stderr unchanged, for failure messages.
  return text + err;
}

// winhost prints a line before every non-zero exit, so status 1 with nothing
// printed is wine's loader failing to start it (it ends that way when it
// cannot reach its server, for one); such a start is tried again, twice at most.
WinhostResult winhostRun(std::vector<std::string> arguments) {
  // The command becomes: wine, winhost.exe, then the caller's arguments.
  arguments.insert(arguments.begin(), {wine, winhost});
  CommandResult run = runCommand(arguments);
  // There are at most three runs in all. A status-1 run that printed anything is kept as a real
  // failure.
  for (int retry = 0; retry < 2 && run.status == 1 && run.out.empty(); ++retry) {
    std::fprintf(stderr, "wine did not start winhost, trying again; it said:\n%s", run.err.c_str());
    run = runCommand(arguments);
  }
  return {run.status, lines(run.out), run.err};
}

Scratch::Scratch(int width, int height, int planes) : input(testPattern(width, height, planes)) {
  in = dir.path(planes == 3 ? "in.ppm" : "in.pgm");
  out = dir.path(planes == 3 ? "out.ppm" : "out.pgm");
  writeNetpbm(in, input);
}

// RTLD_NOW resolves every symbol at load, and RTLD_LOCAL keeps one plug-in's symbols from serving
// another. If loading fails, library_ stays null and nothing else is set.
NativePlugin::NativePlugin(const std::string& library) : library_(dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (library_ == nullptr) return;
  auto describe = reinterpret_cast<TessaryDescribeFunction>(dlsym(library_, describeExport));
  loadString_ = reinterpret_cast<TessaryLoadStringFunction>(dlsym(library_, loadStringExport));
  // The constants are filled only when both exports were found.
  if (describe != nullptr && loadString_ != nullptr) constants_ = describe();
}

NativePlugin::~NativePlugin() {
  if (library_ != nullptr) dlclose(library_);
}

std::string NativePlugin::string(unsigned id) const {
  // The zeroed buffer makes the result empty when there is no loader or nothing is written; text
  // is capped at 255 characters plus terminator.
  char text[256] = {};
  if (loadString_ != nullptr) loadString_(id, text, sizeof text);
  return text;
}

EffectValues defaultValues(const EffectConstants& constants) {
  const TextureDefaults& texture = constants.texture;
  // All three slider defaults are taken whatever sliderCount is; valueOptions decides which of
  // them are passed on.
  return {{constants.sliders[0].defaultValue, constants.sliders[1].defaultValue, constants.sliders[2].defaultValue},
          texture.type, texture.scaling, texture.relief, texture.invert, texture.lightPosition};
}

HostOptions valueOptions(const NativePlugin& plugin, const EffectValues& values) {
  const EffectConstants& constants = plugin.constants();
  HostOptions options;
  for (int control = 0; control < 3; ++control) {
    const std::string option = "--s" + std::to_string(control + 1);
    // Hidden controls keep their defaults on both sides.
    const int value = control < constants.sliderCount ? values.sliders[control] : constants.sliders[control].defaultValue;
    // Native options name only the visible sliders, while winhost always receives all three.
    if (control < constants.sliderCount) options.native.insert(options.native.end(), {option, std::to_string(value)});
    options.windows.insert(options.windows.end(), {option, std::to_string(value)});
  }
  if (constants.hasTexture) {
    // The built-in textures are named by the list strings from 500.
    options.native.insert(options.native.end(),
                          {"--texture", plugin.string(500 + static_cast<unsigned>(values.textureType)), "--scaling",
                           std::to_string(values.scaling), "--relief", std::to_string(values.relief), "--light",
                           std::to_string(values.light)});
    // Native takes invert as a bare flag only when set; winhost always receives it as a number.
    if (values.invert != 0) options.native.push_back("--invert");
    options.windows.insert(options.windows.end(),
                           {"--texture-type", std::to_string(values.textureType), "--scaling",
                            std::to_string(values.scaling), "--relief", std::to_string(values.relief), "--light",
                            std::to_string(values.light), "--invert", std::to_string(values.invert)});
  }
  return options;
}

Pixels cut(const Pixels& image, const Region& region) {
  // The part keeps the image's channel count and copies the region row by row.
  Pixels part(region.width, region.height, image.channels);
  for (int y = 0; y < region.height; ++y) {
    for (int x = 0; x < region.width; ++x) {
      for (int c = 0; c < image.channels; ++c) part.at(x, y, c) = image.at(region.left + x, region.top + y, c);
    }
  }
  return part;
}

Photograph::Photograph(int planes, const Region* part) : pixels(readPng(SAMPLE_PHOTOGRAPH)) {
  if (part != nullptr) pixels = cut(pixels, *part);
  // The cut comes before the grey conversion, so a part is taken from the colour photograph.
  if (planes == 1) pixels = greyOf(pixels);
  png = dir.path("photo.png");
  netpbm = dir.path(planes == 1 ? "photo.pgm" : "photo.ppm");
  // The PNG is the native program's input and the netpbm file is winhost's, both holding the same
  // pixels.
  writePng(png, pixels);
  writeNetpbm(netpbm, pixels);
}

Pixels Photograph::greyOf(const Pixels& rgb) {
  Pixels grey(rgb.width, rgb.height, 1);
  for (int y = 0; y < rgb.height; ++y) {
    for (int x = 0; x < rgb.width; ++x) grey.at(x, y, 0) = (rgb.at(x, y, 0) + rgb.at(x, y, 1) + rgb.at(x, y, 2)) / 3;
  }
  return grey;
}

}  // namespace tessary::e2e
