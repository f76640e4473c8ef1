// Many programs change one collection's settings file at the same moment:
// every change a program reports done is in the file afterwards, every
// refusal says so, and a program that cannot have the file in time gives up
// after a bounded wait, leaving the file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>

#include "tests/e2e/e2e_support.h"

namespace tessary::e2e {
namespace {

const std::string tessary = TESSARY_PROGRAM;

const char* const message304 = "An error occurred while trying to access and initialize the Stored Settings file.";
const char* const message306 = "An error occurred while trying to update the Stored Settings file.";

// An effect under test: its file and header slot, the option that sets one
// of its stored fields, where that field lies in an entry, and its range.
struct Effect {
  const char* name;
  const char* file;
  int number;
  const char* option;
  std::size_t fieldAt;
  int minimum, maximum;
};
// Slider 1 lies at entry offset 68, the texture scaling at 76.
const Effect effects[] = {
    {"dovrak", "Tomex2.set", 11, "--s1", 68, 1, 24},        {"mirvel", "Tomex2.set", 1, "--s1", 68, 1, 14},
    {"welmor", "Tomex2.set", 15, "--scaling", 76, 50, 200}, {"orvale", "Tomex2.set", 16, "--s1", 68, 0, 40},
    {"lumtar", "Tomex2.set", 4, "--s1", 68, 1, 24},         {"dranth", "Tomex3.set", 3, "--s1", 68, 1, 15},
    {"hesket", "Tomex3.set", 5, "--s1", 68, 3, 50},         {"pribel", "Tomex3.set", 6, "--s1", 68, 2, 8},
};

std::vector<std::string> environmentFor(const std::string& settings) {
  return {"TESSARY_PLUGIN_PATH=" NATIVE_PLUGIN_DIRECTORY, "TESSARY_SETTINGS_DIR=" + settings};
}

// Starts every command at once (each waits at a closed gate until all are
// forked) and waits for all of them.
std::vector<CommandResult> runTogether(const std::vector<std::vector<std::string>>& commands,
                                       const std::vector<std::string>& environment) {
  ScratchDirectory capture;
  int gate[2];
  if (pipe(gate) != 0) throw std::runtime_error("no pipe");
  std::vector<pid_t> children;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const std::string out = capture.path(std::to_string(i) + ".out"), err = capture.path(std::to_string(i) + ".err");
    const pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      dup2(open("/dev/null", O_RDONLY), 0);
      char ignored;
      while (read(gate[0], &ignored, 1) < 0) {
      }
      for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
      std::vector<char*> argv;
      for (const std::string& argument : commands[i]) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);  // every child reads the end of the pipe now
  std::vector<CommandResult> results(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    waitpid(children[i], &status, 0);
    results[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    results[i].out = readFile(capture.path(std::to_string(i) + ".out"));
    results[i].err = readFile(capture.path(std::to_string(i) + ".err"));
  }
  return results;
}

int le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                              << 8);
}
std::int32_t le32(const std::string& bytes, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint16_t>(le16(bytes, at)) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(le16(bytes, at + 2))) << 16);
}

// A collection file read by its layout alone: a 400-byte header (version 3,
// then the block index of effects 1 ... 99, -1 for none), the blocks 0 ...
// count - 1 of 9102 bytes after it and nothing more; each block starts with
// its owner's number, then 26 entries of 350 bytes (in use 0 or 1, a name
// of at most 65 characters and its NUL), entry 0 "Defaults" in use. Gives
// for each effect number its used entries by name, as the offset of each
// entry in the file; every departure from the layout fails the test.
std::map<int, std::map<std::string, std::size_t>> readCollection(const std::string& bytes, const std::string& what) {
  std::map<int, std::map<std::string, std::size_t>> collection;
  if (bytes.size() < 400 || le32(bytes, 0) != 3) {
    ADD_FAILURE() << what << ": no version-3 header in " << bytes.size() << " bytes";
    return collection;
  }
  std::map<std::int32_t, int> owners;
  for (int n = 1; n <= 99; ++n) {
    const std::int32_t index = le32(bytes, 4 + 4 * (n - 1));
    if (index != -1 && !owners.emplace(index, n).second) ADD_FAILURE() << what << ": two effects on block " << index;
  }
  const std::size_t count = owners.size();
  EXPECT_EQ(bytes.size(), 400 + 9102 * count) << what;
  for (const auto& [index, number] : owners) {
    if (index < 0 || static_cast<std::size_t>(index) >= count || bytes.size() < 400 + 9102 * count) {
      ADD_FAILURE() << what << ": effect " << number << " at block " << index << " of " << count;
      continue;
    }
    const std::size_t block = 400 + 9102 * static_cast<std::size_t>(index);
    EXPECT_EQ(le16(bytes, block), number) << what << ": owner of block " << index;
    std::map<std::string, std::size_t>& entries = collection[number];
    for (int k = 0; k < 26; ++k) {
      const std::size_t entry = block + 2 + 350 * k;
      const int inUse = le16(bytes, entry);
      EXPECT_TRUE(inUse == 0 || inUse == 1) << what << ": effect " << number << " entry " << k;
      const std::string field = bytes.substr(entry + 2, 66);
      const std::size_t end = field.find('\0');
      EXPECT_NE(end, std::string::npos) << what << ": effect " << number << " entry " << k << " has no NUL";
      if (inUse != 1 || end == std::string::npos) continue;
      EXPECT_TRUE(entries.emplace(field.substr(0, end), entry).second)
          << what << ": " << field.substr(0, end) << " twice";
    }
    EXPECT_EQ(entries.count("Defaults"), 1u) << what << ": effect " << number;
  }
  return collection;
}

bool isRefusal(const CommandResult& result, const char* message) {
  return result.status != 0 && result.err.rfind(std::string("tessary: ") + message, 0) == 0;
}

// What each effect should have stored: value by name, Defaults aside.
using Expected = std::map<std::string, int>;

void expectFileHolds(const std::string& settings, std::map<std::string, Expected>& expected, const std::string& what) {
  std::map<std::string, std::string> files;
  for (const Effect& effect : effects) {
    if (files.count(effect.file) == 0) files[effect.file] = readFile(settings + "/" + effect.file);
  }
  std::map<std::string, std::map<int, std::map<std::string, std::size_t>>> read;
  for (const auto& [file, bytes] : files) read[file] = readCollection(bytes, what + " " + file);
  for (const Effect& effect : effects) {
    const std::string& bytes = files[effect.file];
    std::map<std::string, std::size_t> entries = read[effect.file][effect.number];
    entries.erase("Defaults");
    Expected stored;
    for (const auto& [name, entry] : entries) stored[name] = le16(bytes, entry + effect.fieldAt);
    EXPECT_EQ(stored, expected[effect.name]) << what << ": " << effect.name;
  }
}

// Rounds of saves, replacements and removals, all of one round started at
// once: two new names for every effect, and from the second round on the
// first of the last round's names replaced and the second removed.
TEST(CliSettingsConcurrency, EveryChangeReportedDoneIsKept) {
  ScratchDirectory dir;
  const std::string settings = dir.path("settings");
  ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
  std::map<std::string, Expected> expected;
  int failures = 0;
  for (int round = 0; round < 4; ++round) {
    struct Change {
      const Effect* effect;
      std::string name;
      int value;  // -1: removal
    };
    std::vector<Change> changes;
    std::vector<std::vector<std::string>> commands;
    for (const Effect& effect : effects) {
      auto valueFor = [&](int k) {
        return effect.minimum + (round * 5 + k * 3) % (effect.maximum - effect.minimum + 1);
      };
      const std::string last = "Round " + std::to_string(round - 1);
      const Expected& stored = expected[effect.name];
      for (int k = 0; k < 2; ++k)
        changes.push_back({&effect, "Round " + std::to_string(round) + " " + "ab"[k], valueFor(k)});
      if (stored.count(last + " a") != 0) changes.push_back({&effect, last + " a", valueFor(2)});
      if (stored.count(last + " b") != 0) changes.push_back({&effect, last + " b", -1});
    }
    for (const Change& change : changes) {
      std::vector<std::string> command = {tessary, "settings", change.effect->name};
      if (change.value < 0) {
        command.insert(command.end(), {"remove", change.name});
      } else {
        command.insert(command.end(), {"save", change.name, change.effect->option, std::to_string(change.value)});
        if (expected[change.effect->name].count(change.name) != 0) command.push_back("--replace");
      }
      commands.push_back(command);
    }
    ASSERT_GE(commands.size(), 16u);
    const std::vector<CommandResult> results = runTogether(commands, environmentFor(settings));
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const Change& change = changes[i];
      const CommandResult& result = results[i];
      if (result.status != 0) {
        ++failures;
        EXPECT_TRUE(isRefusal(result, message304) || isRefusal(result, message306))
            << change.effect->name << " " << change.name << ": status " << result.status << ", " << result.err;
        continue;
      }
      EXPECT_EQ(result.err, "") << change.effect->name << " " << change.name;
      Expected& stored = expected[change.effect->name];
      if (change.value < 0) {
        stored.erase(change.name);
      } else {
        stored[change.name] = change.value;
      }
    }
    expectFileHolds(settings, expected, "after round " + std::to_string(round));
  }
  for (const Effect& effect : effects) EXPECT_FALSE(expected[effect.name].empty()) << effect.name << " kept nothing";
  RecordProperty("refused", failures);
}

// Runs `arguments` against the settings in `settings`, timed.
CommandResult timedRun(const std::string& settings, std::vector<std::string> arguments, double& seconds) {
  arguments.insert(arguments.begin(), tessary);
  const auto start = std::chrono::steady_clock::now();
  CommandResult result = runCommand(arguments, environmentFor(settings));
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

// Another program holds the file: readers wait only for a writer, writers
// for anyone; the wait ends after five seconds with the plug-in's message,
// and the file is left byte for byte as it was.
TEST(CliSettingsConcurrency, AHeldFileIsWaitedForFiveSecondsThenRefused) {
  ScratchDirectory dir;
  const std::string settings = dir.path("settings");
  ASSERT_EQ(runCommand({tessary, "settings", "dovrak", "save", "Kept"}, environmentFor(settings)).status, 0);
  const std::string path = settings + "/Tomex2.set";
  const std::string before = readFile(path);
  struct Case {
    int lock;
    std::vector<std::string> arguments;
    bool waits;
  };
  const Case cases[] = {
      {LOCK_EX, {"settings", "dovrak", "save", "New"}, true},
      {LOCK_EX, {"settings", "dovrak"}, true},
      {LOCK_SH, {"settings", "dovrak"}, false},
      {LOCK_SH, {"settings", "dovrak", "remove", "Kept"}, true},
      {LOCK_SH, {"settings", "mirvel", "save", "First"}, true},  // a block to add waits too
  };
  for (const Case& c : cases) {
    const std::string what = (c.lock == LOCK_EX ? "held exclusively: " : "held shared: ") + c.arguments.back();
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, c.lock | LOCK_NB), 0);
    double seconds = 0;
    const CommandResult result = timedRun(settings, c.arguments, seconds);
    close(held);
    if (c.waits) {
      EXPECT_EQ(result.status, 2) << what;
      EXPECT_EQ(result.err, std::string("tessary: ") + message304 + " (" + path + ")\n") << what;
      // The wait is five seconds by the clock; the rest is starting the
      // program, which takes seconds on a loaded machine.
      EXPECT_GE(seconds, 5.0) << what;
      EXPECT_LT(seconds, 12.0) << what;
    } else {
      EXPECT_EQ(result.status, 0) << what << ": " << result.err;
      EXPECT_NE(result.out.find("\nKept "), std::string::npos) << what;  // listed straight away
      EXPECT_LT(seconds, 4.5) << what;  // without the wait
    }
    EXPECT_EQ(readFile(path), before) << what;
  }
}

}  // namespace
}  // namespace tessary::e2e
