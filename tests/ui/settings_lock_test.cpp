// The settings file's lock as the dialog meets it: a file another program
// holds is waited for a bounded time, then opening and write-back fail with
// their messages and leave the file alone; a file deleted by the holder is
// not used, the one now at its path is.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/errors.h"
#include "tests/ui/settings_layout.h"
#include "ui/settings_file.h"

namespace tessary::testkit {
namespace {

using settings::OpenMode;
using settings::SettingsBlock;
using settings::SettingsFile;

const SettingsBlock fresh = SettingsBlock::fresh({11, 2, false}, LiveValues{}, "Defaults");

Bytes dovrakFile() {
  Bytes file = headerWith({{11, 0}});
  const Bytes block = blockWithDefaults(11, {7, 8});
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

// Another program's lock on the file, taken at once and held until reset.
class HeldLock {
 public:
  HeldLock(const std::string& path, int kind) : descriptor_(open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(descriptor_, 0);
    EXPECT_EQ(flock(descriptor_, kind | LOCK_NB), 0);
  }
  ~HeldLock() { close(descriptor_); }

 private:
  int descriptor_;
};

// Seconds `action` takes.
template <typename Action>
double secondsOf(Action action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How many descriptors of this process have `path` open.
int openCount(const std::string& path) {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(fds)) {
    char target[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::string(entry->d_name)).c_str(), target, sizeof target);
    count += length > 0 && std::string(target, length) == path ? 1 : 0;
  }
  closedir(fds);
  return count;
}

class SettingsLock : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  std::string path = directory.file("Tomex2.set");
  SettingsFile dialog;
};

TEST_F(SettingsLock, AFileHeldByAnotherProgramIsWaitedForThenLeftAlone) {
  const Bytes original = dovrakFile();
  writeBytes(path, original);
  const double wait = settings::lockWaitMilliseconds / 1000.0;
  {
    HeldLock other(path, LOCK_EX);
    int result = 0;
    const double seconds = secondsOf([&] { result = dialog.open(path, fresh, OpenMode::readWrite); });
    EXPECT_EQ(result, errorSettingsFileAccess);  // message 304
    EXPECT_GE(seconds, wait);
    EXPECT_LT(seconds, wait + 1.5);
  }
  ASSERT_EQ(dialog.open(path, fresh, OpenMode::readWrite), 0);
  ASSERT_EQ(dialog.saveAs("Mine", LiveValues{}), 1);
  {
    HeldLock other(path, LOCK_SH);  // a reader keeps a writer out too
    int result = 0;
    const double seconds = secondsOf([&] { result = dialog.writeBack(); });
    EXPECT_EQ(result, errorSettingsFileUpdate);  // message 306
    EXPECT_GE(seconds, wait);
    EXPECT_LT(seconds, wait + 1.5);
  }
  EXPECT_EQ(readBytes(path), original);
}

TEST_F(SettingsLock, ReadersShareTheFile) {
  writeBytes(path, dovrakFile());
  HeldLock other(path, LOCK_SH);
  int result = -1;
  EXPECT_LT(secondsOf([&] { result = dialog.open(path, fresh, OpenMode::readOnly); }), 1.0);
  EXPECT_EQ(result, 0);
}

TEST_F(SettingsLock, AWaiterUsesTheFileNowAtThePathNotTheOneDeletedMeanwhile) {
  writeBytes(path, Bytes(10, 0));  // too short: its holder deletes it
  const int held = open(path.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  int result = -1;
  std::thread waiter([&] { result = dialog.open(path, fresh, OpenMode::readWrite); });
  while (openCount(path) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the waiter has it open

  ASSERT_EQ(unlink(path.c_str()), 0);
  Bytes replacement = dovrakFile();
  putLe16At(replacement, entryAt(0, 0) + 68, 21);  // tells this file from a fresh one
  writeBytes(path, replacement);
  close(held);
  waiter.join();

  EXPECT_EQ(result, 0);
  EXPECT_FALSE(dialog.blockIsNew());
  LiveValues loaded{};
  dialog.block().load(0, loaded);
  EXPECT_EQ(loaded.sliderValue1, 21);
  EXPECT_EQ(readBytes(path), replacement);
}

}  // namespace
}  // namespace tessary::testkit
