// tessary's saved settings end to end: the collection's file written where
// the location rules put it, byte for byte as the plug-ins lay it out, read
// back by apply --setting, and every refusal a usage error with the
// plug-in's own message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "tests/e2e/e2e_support.h"

namespace tessary::e2e {
namespace {

const std::string tessary = TESSARY_PROGRAM;

// tessary with only the probe plug-ins, its settings in `settingsDir` (an
// empty value leaves the choice to the other variables in `extra`).
CommandResult run(const std::string& settingsDir, std::vector<std::string> arguments,
                  std::vector<std::string> extra = {}) {
  arguments.insert(arguments.begin(), tessary);
  extra.push_back("TESSARY_PLUGIN_PATH=" PROBE_DIRECTORY);
  extra.push_back("TESSARY_SETTINGS_DIR=" + settingsDir);
  return runCommand(arguments, extra);
}

// Little-endian fields of the file, written out from its layout: a 400-byte
// header (version 3, then the block index of effect numbers 1 ... 99), then
// 9102-byte blocks (effect number, then 26 entries of 350 bytes: in use,
// a 66-byte name, three sliders ...).
void put16(std::string& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& bytes, std::size_t at, std::int32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, (value >> 16) & 0xFFFF);
}
void putEntry(std::string& bytes, std::size_t entry, const char* name, int s1, int s2, int s3) {
  put16(bytes, entry, 1);
  std::memcpy(&bytes[entry + 2], name, std::strlen(name));
  put16(bytes, entry + 68, s1);
  put16(bytes, entry + 70, s2);
  put16(bytes, entry + 72, s3);
}
constexpr int probeNumber = 99;  // the probe's header slot: the last one
constexpr std::size_t entry0 = 400 + 2, entry1 = entry0 + 350;

const char* const message304 = "An error occurred while trying to access and initialize the Stored Settings file.";
const char* const message307 = "There is no more space to save any new settings. Remove any existing settings to free space.";
const char* const message308 = "The 'Defaults' settings cannot be overwritten.";
const char* const message322 =
    "The settings file (.set extension) is an old version. Please delete this file and then run the effect once again.";
const char* const message325 = "An illegal setting name has been entered. Please try again.";

TEST(CliSettings, FirstSaveWritesTheCollectionFileByteForByte) {
  ScratchDirectory dir;
  const std::string settings = dir.path("settings");
  const CommandResult listed = run(settings, {"settings", "probe"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "Defaults  Brightness=4, Pattern=Mean, Row Pause=0\n");
  EXPECT_FALSE(fileExists(settings));  // listing creates nothing

  const CommandResult saved = run(settings, {"settings", "probe", "save", "Dark", "--s1", "-20", "--set", "pattern=negative"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  std::string expected(400 + 9102, '\0');
  put32(expected, 0, 3);
  for (int n = 1; n <= 99; ++n) put32(expected, 4 + 4 * (n - 1), n == probeNumber ? 0 : -1);
  put16(expected, 400, probeNumber);
  putEntry(expected, entry0, "Defaults", 4, 0, 0);
  putEntry(expected, entry1, "Dark", -20, 1, 0);
  const std::string written = readFile(settings + "/Tomex2.set");
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "byte " << i;

  const CommandResult relisted = run(settings, {"settings", "probe"});
  EXPECT_EQ(relisted.out,
            "Defaults  Brightness=4, Pattern=Mean, Row Pause=0\n"
            "Dark      Brightness=-20, Pattern=Negative, Row Pause=0\n");
}

TEST(CliSettings, ApplyStartsFromTheSettingAndOptionsOverrideIt) {
  ScratchDirectory dir;
  const std::string settings = dir.path("settings");
  ASSERT_EQ(run(settings, {"settings", "probe", "save", "Dark", "--s1", "-20", "--s2", "1"}).status, 0);
  const Pixels input = testPattern(14, 11, 3);
  writePng(dir.path("in.png"), input);

  ProbeSettings dark;
  dark.brightness = -20;
  dark.pattern = 1;
  CommandResult applied = run(settings, {"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--setting", "Dark"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, dark));

  ProbeSettings brighter = dark;
  brighter.brightness = 10;
  applied = run(settings, {"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--s1", "10", "--setting", "Dark"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(readPng(dir.path("out.png")), probeResult(input, brighter));

  // Replacing needs --replace; removing frees the name.
  EXPECT_EQ(run(settings, {"settings", "probe", "save", "Dark", "--s1", "5"}).status, 2);
  ASSERT_EQ(run(settings, {"settings", "probe", "save", "Dark", "--s1", "5", "--replace"}).status, 0);
  EXPECT_EQ(run(settings, {"settings", "probe"}).out,
            "Defaults  Brightness=4, Pattern=Mean, Row Pause=0\n"
            "Dark      Brightness=5, Pattern=Mean, Row Pause=0\n");
  ASSERT_EQ(run(settings, {"settings", "probe", "remove", "Dark"}).status, 0);
  const CommandResult missing =
      run(settings, {"apply", "probe", dir.path("in.png"), dir.path("out.png"), "--setting", "Dark"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tessary: probe has no stored setting 'Dark' (it has 'Defaults')\n");
}

TEST(CliSettings, RefusalsPrintThePluginsMessageAndLeaveTheFileAlone) {
  ScratchDirectory dir;
  const std::string settings = dir.path("settings");
  ASSERT_EQ(run(settings, {"settings", "probe", "save", "Mine"}).status, 0);
  const std::string before = readFile(settings + "/Tomex2.set");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"save", "defaults"}, message308},
      {{"save", "DEFAULTS", "--s1", "3"}, message308},
      {{"save", "   "}, message325},
      {{"remove", "Defaults"}, message308},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"settings", "probe"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandResult refused = run(settings, arguments);
    EXPECT_EQ(refused.status, 2) << c.arguments[1];
    EXPECT_EQ(refused.err, "tessary: " + c.message + "\n") << c.arguments[1];
    EXPECT_EQ(readFile(settings + "/Tomex2.set"), before) << c.arguments[1];
  }
}

TEST(CliSettings, TheTwentySixthNameFitsAndATwentySeventhIsRefused) {
  ScratchDirectory dir;
  const std::string settings = dir.path("settings");
  for (int i = 1; i <= 25; ++i) {
    const CommandResult saved = run(settings, {"settings", "probe", "save", std::to_string(i) + "th"});
    ASSERT_EQ(saved.status, 0) << i << saved.err;
  }
  const std::string full = readFile(settings + "/Tomex2.set");
  const CommandResult refused = run(settings, {"settings", "probe", "save", "26th"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, std::string("tessary: ") + message307 + "\n");
  EXPECT_EQ(readFile(settings + "/Tomex2.set"), full);
}

TEST(CliSettings, AnotherVersionAndDamagedHeadersAreRefusedByEveryCommand) {
  ScratchDirectory dir;
  const std::string settings = dir.path("settings");
  ASSERT_EQ(run(settings, {"settings", "probe", "save", "Mine"}).status, 0);
  const std::string path = settings + "/Tomex2.set";
  std::string old = readFile(path);
  put32(old, 0, 2);
  std::string damaged = readFile(path);
  put32(damaged, 4 + 4 * (probeNumber - 1), 5);  // a block the file does not have
  // A second block appended and effect number 1 pointed at block 0 too: the
  // block count and the file size agree and block 0 is the probe's own, so
  // only the rule that each block has one plug-in refuses the file.
  std::string shared = readFile(path);
  std::string second(9102, '\0');
  put16(second, 0, 1);
  putEntry(second, 2, "Defaults", 2, 38, 5);
  shared += second;
  put32(shared, 4 + 4 * (1 - 1), 0);
  const std::pair<std::string, std::string> cases[] = {{old, message322}, {damaged, message304}, {shared, message304}};
  for (const auto& [contents, message] : cases) {
    writeFile(path, contents);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"settings", "probe"}, {"settings", "probe", "save", "Other"},
          {"settings", "probe", "save", "Mine", "--s1", "9", "--replace"}, {"settings", "probe", "remove", "Mine"},
          {"apply", "probe", dir.path("none.png"), dir.path("out.png"), "--setting", "Mine"}}) {
      const CommandResult refused = run(settings, arguments);
      const std::string shown = arguments.size() > 2 ? arguments[0] + " " + arguments[2] : arguments[0];
      EXPECT_EQ(refused.status, 2) << shown;
      EXPECT_EQ(refused.out, "") << shown;
      EXPECT_EQ(refused.err, "tessary: " + message + " (" + path + ")\n") << shown;
      EXPECT_EQ(readFile(path), contents) << shown;
    }
  }
}

TEST(CliSettings, TheFileLivesInTheConfigurationDirectoryWithoutAnOverride) {
  ScratchDirectory dir;
  const CommandResult xdg = run("", {"settings", "probe", "save", "A"}, {"XDG_CONFIG_HOME=" + dir.path("config")});
  ASSERT_EQ(xdg.status, 0) << xdg.err;
  EXPECT_TRUE(fileExists(dir.path("config/tessary/Tomex2.set")));
  const CommandResult home = run("", {"settings", "probe", "save", "B"}, {"XDG_CONFIG_HOME=", "HOME=" + dir.path("home")});
  ASSERT_EQ(home.status, 0) << home.err;
  EXPECT_TRUE(fileExists(dir.path("home/.config/tessary/Tomex2.set")));
  const CommandResult chosen = run(dir.path("chosen"), {"settings", "probe", "save", "C"},
                                   {"XDG_CONFIG_HOME=" + dir.path("config")});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_TRUE(fileExists(dir.path("chosen/Tomex2.set")));
  EXPECT_EQ(run("", {"settings", "probe"}, {"XDG_CONFIG_HOME=" + dir.path("config")}).out,
            "Defaults  Brightness=4, Pattern=Mean, Row Pause=0\nA         Brightness=4, Pattern=Mean, Row Pause=0\n");
}

// The base-directory rules take only an absolute XDG_CONFIG_HOME: a
// relative one is ignored for ~/.config, so a run neither reads nor makes a
// settings file under the folder it was started in.
TEST(CliSettings, ARelativeConfigurationHomeIsIgnored) {
  ScratchDirectory dir;
  const std::string work = dir.path("work"), relative = work + "/relative";
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  // tessary started in `work`, its settings left to XDG_CONFIG_HOME and HOME.
  auto runInWork = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, tessary});
    return runCommand(arguments, {"TESSARY_PLUGIN_PATH=" PROBE_DIRECTORY, "TESSARY_SETTINGS_DIR=",
                                  "XDG_CONFIG_HOME=relative/dir", "HOME=" + dir.path("home")});
  };
  const CommandResult saved = runInWork({"settings", "probe", "save", "Home"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_TRUE(fileExists(dir.path("home/.config/tessary/Tomex2.set")));
  EXPECT_FALSE(fileExists(relative));

  // A file where the relative folder would lead is neither read nor changed.
  ASSERT_EQ(run(relative + "/dir/tessary", {"settings", "probe", "save", "Planted"}).status, 0);
  const std::string planted = readFile(relative + "/dir/tessary/Tomex2.set");
  const CommandResult listed = runInWork({"settings", "probe"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Defaults  Brightness=4, Pattern=Mean, Row Pause=0\nHome      Brightness=4, Pattern=Mean, Row Pause=0\n");
  ASSERT_EQ(runInWork({"settings", "probe", "remove", "Home"}).status, 0);
  ASSERT_EQ(runInWork({"settings", "probe", "save", "Planted", "--s1", "9", "--replace"}).status, 0);
  EXPECT_EQ(readFile(relative + "/dir/tessary/Tomex2.set"), planted);
}

}  // namespace
}  // namespace tessary::e2e
