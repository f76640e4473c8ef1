// The tessary command line under faults: a batch killed half way, a disk
// that fills while rows wait in the temporary folder or while the output
// is written, and a texture file or a settings file rewritten while runs
// read it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace tessary::e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string tessary = TESSARY_PROGRAM;
const std::vector<std::string> plugins = {"TESSARY_PLUGIN_PATH=" PROBE_DIRECTORY ":" PLUGIN_DIRECTORY};

// --- A batch killed half way ---

// Tells one version of a file from the next: a file renamed or linked into
// place is another inode, written at another time.
struct Stamp {
  ino_t inode;
  std::int64_t modified;  // nanoseconds
  bool operator==(const Stamp&) const = default;
};

std::map<std::string, Stamp> stamps(const ScratchDirectory& dir) {
  std::map<std::string, Stamp> found;
  for (const std::string& name : dir.files()) {
    struct stat status {};
    if (stat(dir.path(name).c_str(), &status) != 0) continue;  // gone since it was listed
    found[name] = {status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
  }
  return found;
}

// The files that are new or another version than in `before`.
int changedSince(const std::map<std::string, Stamp>& before, const ScratchDirectory& dir) {
  int changed = 0;
  for (const auto& [name, stamp] : stamps(dir)) {
    const auto old = before.find(name);
    changed += old == before.end() || !(old->second == stamp) ? 1 : 0;
  }
  return changed;
}

// Every file in `outputs` is one of the outputs, complete and right.
void expectOnlyCompleteOutputs(const ScratchDirectory& outputs, const std::map<std::string, Pixels>& expected) {
  for (const std::string& name : outputs.files()) {
    const auto wanted = expected.find(name);
    if (wanted == expected.end()) {
      ADD_FAILURE() << "left in the output folder: " << name;
      continue;
    }
    try {
      EXPECT_TRUE(readPng(outputs.path(name)) == wanted->second) << name << " has other pixels";
    } catch (const std::runtime_error&) {
      ADD_FAILURE() << name << " is not a complete PNG";
    }
  }
}

TEST(CliKilled, ABatchKilledHalfWayLeavesOnlyCompleteImagesAndTheSameCommandFinishesIt) {
  constexpr int images = 40;
  ScratchDirectory inputs, outputs;
  std::vector<std::string> command = {tessary, "apply", "probe"};
  std::map<std::string, Pixels> expected;
  for (int i = 0; i < images; ++i) {
    const std::string name = "image" + std::to_string(100 + i) + ".png";
    // Pictures with detail everywhere compress slowly: most of each image's
    // time goes into writing it, while its unfinished file exists.
    const Pixels input = testPattern(320, 240, 3, i);
    writePng(inputs.path(name), input);
    expected[name] = probeResult(input, ProbeSettings{});
    command.push_back(inputs.path(name));
  }
  command.insert(command.end(), {"-o", outputs.path(), "-j", "2"});

  // Each run starts again from the first image and is killed, with the
  // processes it started, once this many images have been written anew.
  for (const int written : {2, 9, 18}) {
    SCOPED_TRACE("killed after " + std::to_string(written) + " images");
    const std::map<std::string, Stamp> before = stamps(outputs);
    StartedProgram run(command, plugins);
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
    while (run.running() && changedSince(before, outputs) < written && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(run.running()) << "the run ended before it could be killed";
    ASSERT_LT(Clock::now(), deadline) << "the run wrote too few images in two minutes";
    run.killAll();
    expectOnlyCompleteOutputs(outputs, expected);
    EXPECT_LT(outputs.files().size(), static_cast<std::size_t>(images));
  }
  const CommandResult rest = runCommand(command, plugins);
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(outputs.files().size(), static_cast<std::size_t>(images));
  expectOnlyCompleteOutputs(outputs, expected);
}

// --- A full disk ---

// A small tmpfs mounted on a fresh folder for the test, so that what is
// written there runs out of room; unmounted at the end whatever happens.
class CliFullDisk : public testing::Test {
 protected:
  static constexpr const char* size = "size=64k";

  void SetUp() override {
    if (mount("tessary-test", small.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size) != 0) {
      GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root with CAP_SYS_ADMIN): " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) umount2(small.path().c_str(), MNT_DETACH);
  }

  ScratchDirectory small;
  bool mounted = false;
};

TEST_F(CliFullDisk, RowsWaitingInAFullTemporaryFolderEndTheRunWithThreeAndLeaveNothing) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(1800, 1700, 3));  // more rows than a run keeps in memory
  std::vector<std::string> environment = plugins;
  environment.push_back("TMPDIR=" + small.path());
  // A run over the whole picture at once keeps its rows in a temporary file.
  const CommandResult run = runCommand(
      {tessary, "apply", "probe", "--threads", "1", dir.path("in.png"), dir.path("out.png")}, environment);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "tessary: cannot write a temporary file in " + small.path() + ": No space left on device\n");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"in.png"});
  EXPECT_EQ(small.files(), std::vector<std::string>{});
}

TEST_F(CliFullDisk, AnOutputLargerThanItsFolderHoldsEndsWithThreeAndLeavesTheFolderAsItWas) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(400, 300, 3));  // well above 64 KiB as a PNG
  const std::string output = small.path("out.png");
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "over an existing file" : "a new file");
    if (replacing) writeFile(output, "the previous picture");
    const CommandResult run = runCommand({tessary, "apply", "probe", dir.path("in.png"), output}, plugins);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "tessary: cannot write " + output + ": No space left on device\n");
    EXPECT_EQ(small.files(), replacing ? std::vector<std::string>{"out.png"} : std::vector<std::string>{});
    if (replacing) {
      EXPECT_EQ(readFile(output), "the previous picture");
    }
  }
  EXPECT_EQ(dir.files(), std::vector<std::string>{"in.png"});
}

// --- Files that change while a run reads them ---

// Writes each of `versions` over `path` in turn, in place, again and
// again until stopped, holding each for a moment of up to six
// milliseconds, so that runs reading the file meet every version whole and
// the moments between them.
class Rewriter {
 public:
  Rewriter(const std::string& path, std::vector<std::string> versions)
      : file_(open(path.c_str(), O_WRONLY | O_CREAT, 0644)), versions_(std::move(versions)), thread_([this] { rewrite(); }) {}
  ~Rewriter() {
    stop_ = true;
    thread_.join();
    close(file_);
  }

 private:
  void rewrite() {
    if (file_ < 0) {
      ADD_FAILURE() << "cannot open the file to rewrite: " << std::strerror(errno);
      return;
    }
    // Seven holds: with five or six versions, each version meets each hold in turn.
    static const int holdMicroseconds[] = {0, 300, 2000, 0, 6000, 1000, 4000};
    for (std::size_t i = 0; !stop_; ++i) {
      const std::string& version = versions_[i % versions_.size()];
      // Shrinking after writing: the file is never empty unless a version is.
      if (pwrite(file_, version.data(), version.size(), 0) != static_cast<ssize_t>(version.size()) ||
          ftruncate(file_, static_cast<off_t>(version.size())) != 0) {
        ADD_FAILURE() << "cannot rewrite the file: " << std::strerror(errno);
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(holdMicroseconds[i % std::size(holdMicroseconds)]));
    }
  }

  int file_;
  std::vector<std::string> versions_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Calls `run` again and again for a few seconds, at least a few times.
template <typename Run>
void repeatForAFewSeconds(Run run) {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(3);
  for (int i = 0; i < 3 || Clock::now() < end; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    run();
  }
}

// Whether `pixels` is one of `results`.
bool isOneOf(const Pixels& pixels, const std::vector<Pixels>& results) {
  return std::find(results.begin(), results.end(), pixels) != results.end();
}

// Little-endian fields.
void put16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

// Bytes from which no TIFF directory entry can be taken: the directories
// below lie 8 bytes past a multiple of 12, so their entries lie 10 past one,
// and there these bytes say ImageLength is -1, which the reader refuses. A
// run looking for one version's directory where another version now has
// filler can only fail.
std::string filler(std::size_t size) {
  static const unsigned char refusedEntry[12] = {1, 1, 4, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(refusedEntry[(i + 2) % 12]);
  return bytes;
}

// A grey little-endian TIFF file of `size` bytes: the header, one
// directory at `directory`, the uncompressed pixels in one strip at
// `pixelsAt`, filler elsewhere.
std::string greyTiff(std::size_t size, std::uint32_t directory, int width, int height, std::uint32_t pixelsAt,
                     const std::string& pixels) {
  std::string file = filler(size);
  file.replace(0, 4, std::string("II*\0", 4));
  put32(file, 4, directory);
  struct Entry {
    unsigned tag, type;
    std::uint32_t value;
  };
  const Entry entries[] = {{256, 3, static_cast<std::uint32_t>(width)}, {257, 3, static_cast<std::uint32_t>(height)},
                           {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {273, 4, pixelsAt}, {277, 3, 1},
                           {278, 3, static_cast<std::uint32_t>(height)}, {279, 4, static_cast<std::uint32_t>(pixels.size())}};
  const std::size_t count = sizeof entries / sizeof entries[0];
  put16(file, directory, count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = directory + 2 + 12 * i;
    put16(file, at, entries[i].tag);
    put16(file, at + 2, entries[i].type);
    put32(file, at + 4, 1);
    put32(file, at + 8, entries[i].value);
  }
  put32(file, directory + 2 + 12 * count, 0);
  file.replace(pixelsAt, pixels.size(), pixels);
  return file;
}

std::string texturePixels(int width, int height, int seed) {
  std::string pixels(static_cast<std::size_t>(width) * height, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = static_cast<char>((x * x * seed + y * 53 + x * y * 7) % 256);
  }
  return pixels;
}

TEST(CliChangingFiles, ATextureFileRewrittenDuringRunsGivesOneOfItsPicturesOrTheEffectsMessage) {
  ScratchDirectory dir, outputs;
  writePng(dir.path("in.png"), testPattern(96, 64, 3));
  const auto welmor = [&](const std::string& texture, const std::vector<std::string>& inputs) {
    std::vector<std::string> command = {tessary, "apply", "welmor", "--texture", texture, "-o", outputs.path(), "-j", "2"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    return runCommand(command, plugins);
  };
  // The line refusing the texture file; in a batch it names the image first.
  const auto refusal = [](const std::string& image, const std::string& texture) {
    return "tessary: " + (image.empty() ? "" : image + ": ") + "welmor: An error occurred while reading the texture file. (" +
           texture + ")\n";
  };

  // Two valid textures of different sizes, each with its directory where
  // the other has filler; the small one's pixels lie in the large one too,
  // where the small one's directory puts them. Whatever mix of versions a
  // run meets, it can only read one whole texture or fail.
  const std::string smallPixels = texturePixels(8, 8, 3);
  const std::string small = greyTiff(320, 128, 8, 8, 256, smallPixels);
  std::string large = greyTiff(1024 + 64 * 64, 8, 64, 64, 1024, texturePixels(64, 64, 1));
  large.replace(256, smallPixels.size(), smallPixels);
  std::string garbage = filler(200);
  garbage.replace(0, 8, large.substr(0, 8));  // a TIFF header whose directory is filler
  const std::vector<std::string> broken = {large.substr(0, 60), garbage, large.substr(0, 700), large.substr(0, 3000)};

  // Each version on its own: the valid ones give two different pictures,
  // the broken ones the effect's message about the file.
  std::vector<std::string> inputs;
  std::vector<Pixels> results;
  for (const std::string& version : {large, small}) {
    writeFile(dir.path("still.tif"), version);
    const CommandResult run = welmor(dir.path("still.tif"), {dir.path("in.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    results.push_back(readPng(outputs.path("in.png")));
  }
  ASSERT_NE(results[0], results[1]);
  for (const std::string& version : broken) {
    writeFile(dir.path("still.tif"), version);
    std::remove(outputs.path("in.png").c_str());
    const CommandResult run = welmor(dir.path("still.tif"), {dir.path("in.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, refusal("", dir.path("still.tif")));
    EXPECT_EQ(outputs.files(), std::vector<std::string>{});
  }

  // Batches of one picture under many names: every image loads the texture anew.
  for (int i = 0; i < 10; ++i) {
    inputs.push_back(dir.path("in" + std::to_string(i) + ".png"));
    writeFile(inputs.back(), readFile(dir.path("in.png")));
  }
  const std::string texture = dir.path("changing.tif");
  const Rewriter rewriter(texture, {broken[0], large, broken[1], small, broken[2], broken[3]});
  repeatForAFewSeconds([&] {
    for (const std::string& name : outputs.files()) std::remove(outputs.path(name).c_str());
    const CommandResult run = welmor(texture, inputs);
    int refused = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string output = outputs.path("in" + std::to_string(i) + ".png");
      if (!fileExists(output)) {
        ++refused;
        continue;
      }
      EXPECT_TRUE(isOneOf(readPng(output), results)) << output << " is neither texture's picture";
    }
    EXPECT_EQ(run.status, refused == 0 ? 0 : 1) << run.err;
    // Each image without an output says why, and only that, then the batch sums up.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = run.err.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, refused == 0 ? 0u : refused + 1u) << run.err;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const bool written = fileExists(outputs.path("in" + std::to_string(i) + ".png"));
      EXPECT_EQ(run.err.find(refusal(inputs[i], texture)) == std::string::npos, written) << run.err;
    }
  });
}

// The stored-settings file holding the probe's block: a 400-byte header
// (version, then the block index of effect numbers 1 ... 99, the probe's
// being 99), then its 9102-byte block (effect number, then 26 entries of
// 350 bytes: in use, a 66-byte name, the three controls ...).
std::string probeSettingsFile(int version, int brightness) {
  std::string bytes(400 + 9102, '\0');
  put32(bytes, 0, static_cast<std::uint32_t>(version));
  for (int n = 1; n <= 99; ++n) put32(bytes, 4 * n, n == 99 ? 0 : 0xFFFFFFFF);
  put16(bytes, 400, 99);
  const auto entry = [&](std::size_t at, const char* name, int s1) {
    put16(bytes, at, 1);
    std::memcpy(&bytes[at + 2], name, std::strlen(name));
    put16(bytes, at + 68, static_cast<std::uint16_t>(s1));
  };
  entry(402, "Defaults", 4);
  entry(402 + 350, "Mine", brightness);
  return bytes;
}

TEST(CliChangingFiles, ASettingsFileRewrittenDuringRunsGivesOneOfItsSettingsOrThePluginsMessage) {
  ScratchDirectory dir, settings;
  const Pixels input = testPattern(16, 12, 3);
  writePng(dir.path("in.png"), input);
  const std::string file = settings.path("Tomex2.set");
  const std::string dark = probeSettingsFile(3, -20), bright = probeSettingsFile(3, 30);
  ProbeSettings darkSettings, brightSettings;
  darkSettings.brightness = -20;
  brightSettings.brightness = 30;
  const std::vector<Pixels> results = {probeResult(input, darkSettings), probeResult(input, brightSettings)};
  const std::string where = " (" + file + ")\n";
  const std::vector<std::string> refusals = {
      "tessary: An error occurred while trying to access and initialize the Stored Settings file." + where,
      "tessary: The settings file (.set extension) is an old version. Please delete this file and then run the effect "
      "once again." + where};

  std::vector<std::string> environment = plugins;
  environment.push_back("TESSARY_SETTINGS_DIR=" + settings.path());
  const Rewriter rewriter(file, {dark, dark.substr(0, 500), bright, probeSettingsFile(2, -20), bright.substr(0, 9000)});
  repeatForAFewSeconds([&] {
    std::remove(dir.path("out.png").c_str());
    const CommandResult run =
        runCommand({tessary, "apply", "probe", dir.path("in.png"), dir.path("out.png"), "--setting", "Mine"}, environment);
    if (run.status == 0) {
      EXPECT_TRUE(isOneOf(readPng(dir.path("out.png")), results)) << "neither setting's picture";
      return;
    }
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(std::find(refusals.begin(), refusals.end(), run.err) != refusals.end()) << run.err;
    EXPECT_FALSE(fileExists(dir.path("out.png")));
  });
}

}  // namespace
}  // namespace tessary::e2e
