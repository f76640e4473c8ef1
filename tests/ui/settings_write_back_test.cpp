// The dialog's write-back while another program changes the same block:
// the dialog's Save, Save As and Remove are made again on the block as
// stored when it closes, so the other program's changes are kept.
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors.h"
#include "tests/ui/settings_layout.h"
#include "ui/settings_file.h"

namespace tessary::testkit {
namespace {

using settings::OpenMode;
using settings::SettingsBlock;
using settings::SettingsFile;

const settings::SettingsOwner dovrak{11, 2, false};

LiveValues sliders(int s1, int s2) {
  LiveValues values{};
  values.sliderValue1 = static_cast<std::int16_t>(s1);
  values.sliderValue2 = static_cast<std::int16_t>(s2);
  return values;
}

const SettingsBlock fresh = SettingsBlock::fresh(dovrak, sliders(7, 8), "Defaults");

// Entry k of dovrak's block (block 0) set as an entry in use holding `name`
// and two sliders, in a file laid out by hand.
void putEntry(Bytes& file, int k, const char* name, int s1, int s2) {
  const std::size_t entry = entryAt(0, k);
  putLe16At(file, entry, 1);
  std::fill_n(&file[entry + 2], 66, 0);
  std::memcpy(&file[entry + 2], name, std::strlen(name));
  putLe16At(file, entry + 68, s1);
  putLe16At(file, entry + 70, s2);
}
void freeEntry(Bytes& file, int k) { putLe16At(file, entryAt(0, k), 0); }

// dovrak's file with the defaults entry and the named entries given, in
// slots 1, 2, ...
Bytes dovrakFile(const std::vector<std::tuple<const char*, int, int>>& entries) {
  Bytes file = headerWith({{11, 0}});
  const Bytes block = blockWithDefaults(11, {7, 8});
  file.insert(file.end(), block.begin(), block.end());
  int k = 1;
  for (const auto& [name, s1, s2] : entries) putEntry(file, k++, name, s1, s2);
  return file;
}

class WriteBack : public ::testing::Test {
 protected:
  // Another program saving or removing a name while the dialog is open.
  void otherSaves(const char* name, int s1, int s2) {
    SettingsFile other;
    ASSERT_EQ(other.change(path, fresh, [&](SettingsBlock& block) { return block.saveAs(name, sliders(s1, s2)) >= 0; }),
              0);
  }
  void otherRemoves(const char* name) {
    SettingsFile other;
    ASSERT_EQ(other.change(path, fresh, [&](SettingsBlock& block) { return block.remove(name); }), 0);
  }

  TemporaryDirectory directory;
  std::string path = directory.file("Tomex2.set");
  SettingsFile dialog;
};

TEST_F(WriteBack, AnotherProgramsSaveMadeMeanwhileIsKept) {
  writeBytes(path, dovrakFile({{"Kept", 3, 4}}));
  ASSERT_EQ(dialog.open(path, fresh, OpenMode::readWrite), 0);
  ASSERT_EQ(dialog.saveAs("Mine", sliders(12, 13)), 2);
  otherSaves("Theirs", 20, 21);  // takes slot 2 on disk: the dialog's entry moves on to slot 3
  ASSERT_EQ(dialog.writeBack(), 0);

  Bytes expected = dovrakFile({{"Kept", 3, 4}, {"Theirs", 20, 21}, {"Mine", 12, 13}});
  EXPECT_EQ(readBytes(path), expected);
  EXPECT_EQ(dialog.block().names(), (std::vector<std::string>{"Defaults", "Kept", "Theirs", "Mine"}));
}

TEST_F(WriteBack, TheSameNameSavedByBothEndsWithTheDialogsValuesOnce) {
  writeBytes(path, dovrakFile({}));
  ASSERT_EQ(dialog.open(path, fresh, OpenMode::readWrite), 0);
  ASSERT_EQ(dialog.saveAs("Shared", sliders(5, 6)), 1);
  otherSaves("Shared", 30, 31);
  otherSaves("Later", 40, 41);
  ASSERT_EQ(dialog.writeBack(), 0);
  EXPECT_EQ(readBytes(path), dovrakFile({{"Shared", 5, 6}, {"Later", 40, 41}}));
}

TEST_F(WriteBack, SaveOfASelectedNameIsMadeAgainWhereverThatNameIsNow) {
  writeBytes(path, dovrakFile({{"First", 1, 1}, {"Second", 2, 2}}));
  ASSERT_EQ(dialog.open(path, fresh, OpenMode::readWrite), 0);
  ASSERT_EQ(dialog.save("Second", sliders(9, 9)), 0);
  otherRemoves("Second");
  otherRemoves("First");
  otherSaves("Second", 4, 4);  // now in slot 1
  ASSERT_EQ(dialog.writeBack(), 0);

  Bytes expected = dovrakFile({{"Second", 9, 9}, {"Second", 2, 2}});
  freeEntry(expected, 2);  // a removed entry keeps its bytes
  EXPECT_EQ(readBytes(path), expected);
}

TEST_F(WriteBack, RemoveFreesTheNameEvenWhenAnotherProgramSavedItAgain) {
  writeBytes(path, dovrakFile({{"Old", 1, 2}, {"Other", 3, 4}}));
  ASSERT_EQ(dialog.open(path, fresh, OpenMode::readWrite), 0);
  ASSERT_TRUE(dialog.remove("Old"));
  otherRemoves("Old");
  otherSaves("New", 5, 6);  // slot 1
  otherSaves("Old", 7, 8);  // slot 3: the first used entry of that name
  ASSERT_EQ(dialog.writeBack(), 0);

  Bytes expected = dovrakFile({{"New", 5, 6}, {"Other", 3, 4}, {"Old", 7, 8}});
  freeEntry(expected, 3);
  EXPECT_EQ(readBytes(path), expected);
}

TEST_F(WriteBack, ANameThatFindsNoFreeEntryIsLeftOutAndTheRestWritten) {
  std::vector<std::tuple<const char*, int, int>> entries;
  const std::vector<std::string> names = {"n1",  "n2",  "n3",  "n4",  "n5",  "n6",  "n7",  "n8",
                                          "n9",  "n10", "n11", "n12", "n13", "n14", "n15", "n16",
                                          "n17", "n18", "n19", "n20", "n21", "n22", "n23"};
  for (const std::string& name : names) entries.emplace_back(name.c_str(), 1, 1);
  writeBytes(path, dovrakFile(entries));  // 24 names in use, slots 24 and 25 free
  ASSERT_EQ(dialog.open(path, fresh, OpenMode::readWrite), 0);
  ASSERT_EQ(dialog.saveAs("Mine", sliders(6, 6)), 24);
  ASSERT_TRUE(dialog.remove("n1"));
  otherSaves("Theirs A", 2, 2);  // slot 24
  otherSaves("Theirs B", 3, 3);  // slot 25: the block is full
  EXPECT_EQ(dialog.writeBack(), errorSettingsFull);

  entries.emplace_back("Theirs A", 2, 2);
  entries.emplace_back("Theirs B", 3, 3);
  Bytes expected = dovrakFile(entries);
  freeEntry(expected, 1);  // the removal is written; "Mine" came before it and found no room
  EXPECT_EQ(readBytes(path), expected);
}

TEST_F(WriteBack, NothingIsWrittenWhenTheBlockIsNoLongerThere) {
  ASSERT_EQ(dialog.open(path, fresh, OpenMode::readWrite), 0);
  ASSERT_EQ(dialog.saveAs("Mine", sliders(1, 1)), 1);
  Bytes other = headerWith({{1, 0}});
  const Bytes mirvelBlock = blockWithDefaults(1, {2, 38, 5});
  other.insert(other.end(), mirvelBlock.begin(), mirvelBlock.end());
  writeBytes(path, other);  // replaced by a file without dovrak's block
  EXPECT_EQ(dialog.writeBack(), errorSettingsFileUpdate);
  EXPECT_EQ(readBytes(path), other);
}

}  // namespace
}  // namespace tessary::testkit
