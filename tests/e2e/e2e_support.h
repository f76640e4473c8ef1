// What the end-to-end tests share: running a program and reading what it
// printed, a scratch directory, images written and read through libpng, and
// the probe plug-in's result worked out independently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessary::e2e {

struct CommandResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// Runs `arguments` (the program first) with the environment of the test
// plus `environment` ("NAME=value"); with interruptAfterMs >= 0 the program
// is sent SIGINT after that long.
CommandResult runCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                         int interruptAfterMs = -1);

// A program running beside the test, its output and errors discarded, in a
// process group of its own: killed with every process it started, at the
// latest when the test ends.
class StartedProgram {
 public:
  explicit StartedProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  bool running();
  // SIGKILL to the whole group; returns once each of its processes has ended.
  void killAll();

 private:
  int pid_;
  bool ended_ = false;
};

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  std::string path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  std::vector<std::string> files() const;  // names in the directory, sorted

 private:
  std::string path_;
};

bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// 8-bit interleaved pixels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA.
struct Pixels {
  int width = 0, height = 0, channels = 1;
  std::vector<std::uint8_t> data;

  Pixels() = default;
  Pixels(int w, int h, int c) : width(w), height(h), channels(c), data(static_cast<std::size_t>(w) * h * c) {}
  std::uint8_t& at(int x, int y, int c) { return data[(static_cast<std::size_t>(y) * width + x) * channels + c]; }
  std::uint8_t at(int x, int y, int c) const { return data[(static_cast<std::size_t>(y) * width + x) * channels + c]; }
  bool operator==(const Pixels&) const = default;
};

// A picture with detail everywhere: every sample differs from its neighbours.
Pixels testPattern(int width, int height, int channels, int seed = 0);

void writePng(const std::string& path, const Pixels& pixels);
// 16-bit samples, big-endian as PNG keeps them.
void writePng16(const std::string& path, int width, int height, int channels, const std::vector<std::uint16_t>& samples);
Pixels readPng(const std::string& path);  // 8-bit files only

// Binary PGM / PPM, winhost's image files.
void writeNetpbm(const std::string& path, const Pixels& pixels);
Pixels readNetpbm(const std::string& path);

// The probe plug-in's controls and the host colours and rectangle.
struct ProbeSettings {
  int brightness = 4;  // the probe's default
  int pattern = 0;     // 0 mean, 1 negative, 2 two colours
  std::uint8_t foreground[3] = {0, 0, 0}, background[3] = {255, 255, 255};
  int left = 0, top = 0, width = -1, height = -1;  // -1: the whole image
};

// The probe's result on the colour channels of `in` (1 or 3), worked out
// pixel by pixel: the mean of each pixel and the ones above and below it
// inside the rectangle (rows beyond its edges reflected), then the pattern.
// Pixels outside the rectangle keep their values.
Pixels probeResult(const Pixels& in, const ProbeSettings& settings);

}  // namespace tessary::e2e

namespace tessary::e2e {

// A 24-bit BMP file (as winhost saves window pictures), top row first.
Pixels readBmp(const std::string& path);

}  // namespace tessary::e2e
