#include "tests/e2e/e2e_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tessary::e2e {

namespace {

// Starts `arguments` with `environment` added, its output and errors into
// the files named, its input empty; in a process group of its own when
// asked, so that it can be killed with the processes it starts.
pid_t startProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& outPath, const std::string& errPath, bool ownGroup = false) {
  const pid_t child = fork();
  if (child == 0) {
    if (ownGroup) setpgid(0, 0);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int none = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(err, 2);
    dup2(none, 0);
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (ownGroup && child > 0) setpgid(child, child);  // in both processes: the group exists whichever goes on first
  return child;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         int interruptAfterMs) {
  ScratchDirectory capture;
  const std::string outPath = capture.path("out"), errPath = capture.path("err");
  const pid_t child = startProgram(arguments, environment, outPath, errPath);
  if (interruptAfterMs >= 0) {
    usleep(static_cast<useconds_t>(interruptAfterMs) * 1000);
    kill(child, SIGINT);
  }
  int status = 0;
  waitpid(child, &status, 0);
  CommandResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

StartedProgram::StartedProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  // The processes the program starts come to this one when it dies, so
  // that killAll can wait for them too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_ = startProgram(arguments, environment, "/dev/null", "/dev/null", true);
  if (pid_ < 0) throw std::runtime_error("cannot start " + arguments.at(0));
}

StartedProgram::~StartedProgram() { killAll(); }

bool StartedProgram::running() {
  if (!ended_ && waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

void StartedProgram::killAll() {
  if (running()) kill(-pid_, SIGKILL);
  while (waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
  }
  ended_ = true;
}

ScratchDirectory::ScratchDirectory() {
  char pattern[] = "/tmp/tessary-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  for (const std::string& name : files()) std::remove(path(name).c_str());
  rmdir(path_.c_str());
}

std::vector<std::string> ScratchDirectory::files() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path_.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

Pixels testPattern(int width, int height, int channels, int seed) {
  Pixels pixels(width, height, channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        pixels.at(x, y, c) = static_cast<std::uint8_t>((x * 37 + y * 71 + c * 101 + x * y * 13 + seed * 29) % 256);
      }
    }
  }
  return pixels;
}

namespace {

const int colourTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                           PNG_COLOR_TYPE_RGB_ALPHA};

// Writes rows of `rowBytes` bytes with libpng's simplest calls.
void writePngRows(const std::string& path, int width, int height, int channels, int bits, const std::uint8_t* data,
                  std::size_t rowBytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits, colourTypes[channels],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, data + y * rowBytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

}  // namespace

void writePng(const std::string& path, const Pixels& pixels) {
  writePngRows(path, pixels.width, pixels.height, pixels.channels, 8, pixels.data.data(),
               static_cast<std::size_t>(pixels.width) * pixels.channels);
}

void writePng16(const std::string& path, int width, int height, int channels, const std::vector<std::uint16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t sample : samples) {
    bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
    bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
  }
  writePngRows(path, width, height, channels, 16, bytes.data(), static_cast<std::size_t>(width) * channels * 2);
}

Pixels readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  const int channels = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
  static const png_uint_32 formats[] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
  image.format = formats[channels];
  Pixels pixels(static_cast<int>(image.width), static_cast<int>(image.height), channels);
  if (!png_image_finish_read(&image, nullptr, pixels.data.data(), 0, nullptr)) throw std::runtime_error("cannot read " + path);
  return pixels;
}

void writeNetpbm(const std::string& path, const Pixels& pixels) {
  std::ofstream file(path, std::ios::binary);
  file << (pixels.channels == 3 ? "P6" : "P5") << "\n" << pixels.width << " " << pixels.height << "\n255\n";
  file.write(reinterpret_cast<const char*>(pixels.data.data()), static_cast<std::streamsize>(pixels.data.size()));
}

Pixels readNetpbm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  file >> magic >> width >> height >> maxval;
  file.get();
  if (!file || (magic != "P5" && magic != "P6") || maxval != 255) throw std::runtime_error("not a PGM or PPM: " + path);
  Pixels pixels(width, height, magic == "P6" ? 3 : 1);
  file.read(reinterpret_cast<char*>(pixels.data.data()), static_cast<std::streamsize>(pixels.data.size()));
  if (!file) throw std::runtime_error("short PGM or PPM: " + path);
  return pixels;
}

Pixels probeResult(const Pixels& in, const ProbeSettings& settings) {
  Pixels out = in;
  const int left = settings.left, top = settings.top;
  const int width = settings.width < 0 ? in.width : settings.width;
  const int height = settings.height < 0 ? in.height : settings.height;
  const int bottom = top + height;
  auto reflect = [&](int y) { return y < top ? 2 * top - y : y >= bottom ? 2 * (bottom - 1) - y : y; };
  auto clampByte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < left + width; ++x) {
      int darkest = 255;
      for (int c = 0; c < in.channels; ++c) {
        const int mean = (in.at(x, reflect(y - 1), c) + in.at(x, y, c) + in.at(x, reflect(y + 1), c)) / 3;
        darkest = std::min(darkest, mean);
        out.at(x, y, c) = clampByte(settings.pattern == 1 ? 255 - mean + settings.brightness : mean + settings.brightness);
      }
      if (settings.pattern != 2) continue;
      const std::uint8_t* colour = darkest < 128 ? settings.foreground : settings.background;
      for (int c = 0; c < in.channels; ++c) out.at(x, y, c) = colour[c];
    }
  }
  return out;
}

}  // namespace tessary::e2e

namespace tessary::e2e {

Pixels readBmp(const std::string& path) {
  const std::string bytes = readFile(path);
  auto number = [&](std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
    return value;
  };
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0 || number(28, 2) != 24) {
    throw std::runtime_error("not a 24-bit BMP: " + path);
  }
  const std::uint32_t offset = number(10, 4);
  const int width = static_cast<int>(number(18, 4)), height = static_cast<int>(number(22, 4));
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  if (width <= 0 || height <= 0 || offset + stride * height > bytes.size()) throw std::runtime_error("short BMP: " + path);
  Pixels pixels(width, height, 3);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = offset + stride * (height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) pixels.at(x, y, c) = static_cast<std::uint8_t>(bytes[row + x * 3 + 2 - c]);  // BGR
    }
  }
  return pixels;
}

}  // namespace tessary::e2e
