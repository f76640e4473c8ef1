// The settings file on disk: damaged files end in an error and are left as
// they are, and a plug-in never writes outside its own block.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "tests/ui/settings_layout.h"
#include "platform/platform.h"
#include "ui/settings_file.h"

namespace tessary::testkit {
namespace {

using settings::OpenMode;
using settings::SettingsBlock;
using settings::SettingsFile;

// Effects 11, 1 and 5, matching the effect numbers in the header pairs below; slider counts 2, 3
// and 3.
const settings::SettingsOwner dovrak{11, 2, false}, mirvel{1, 3, false}, hesket{5, 3, false};

// The block open falls back on for an owner the file lacks, holding only Defaults at 7, 8, 9.
SettingsBlock freshFor(const settings::SettingsOwner& owner) {
  LiveValues defaults{};
  defaults.sliderValue1 = 7;
  defaults.sliderValue2 = 8;
  defaults.sliderValue3 = 9;
  return SettingsBlock::fresh(owner, defaults, "Defaults");
}

// A file holding the given blocks at indexes 0, 1, ... in order.
Bytes fileWith(const std::vector<std::pair<int, int>>& header, const std::vector<Bytes>& blocks) {
  // The header's effect-to-index pairs are not checked against the blocks appended, which is what
  // lets damaged files be built.
  Bytes file = headerWith(header);
  for (const Bytes& block : blocks) file.insert(file.end(), block.begin(), block.end());
  return file;
}

// Each test gets a fresh directory, so no file is carried over between tests.
class SettingsFileOnDisk : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  std::string path = directory.file("Tomex2.set");
  SettingsFile file;
};

// For every case, dovrak's read-write open must fail with errorSettingsFileAccess, leave nothing
// open and leave the bytes on disk unchanged.
TEST_F(SettingsFileOnDisk, DamagedHeadersAreRefusedAndTheFileKept) {
  const Bytes dovrakBlock = blockWithDefaults(11, {7, 8});
  const Bytes mirvelBlock = blockWithDefaults(1, {2, 38, 5});
  struct Case {
    const char* what;
    Bytes contents;
  };
  const Case cases[] = {
      {"index beyond the blocks", fileWith({{11, 3}}, {dovrakBlock})},
      {"negative index", fileWith({{11, -7}}, {dovrakBlock})},
      {"header promises a block the file lacks", fileWith({{1, 0}, {11, 1}}, {mirvelBlock})},
      {"two plug-ins on one block", fileWith({{1, 0}, {11, 0}}, {mirvelBlock, dovrakBlock})},
      {"index at another plug-in's block", fileWith({{1, 1}, {11, 0}}, {mirvelBlock, dovrakBlock})},
      {"block cut short", [&] {
         // One byte short of the 400-byte header plus one 9102-byte block.
         Bytes cut = fileWith({{11, 0}}, {dovrakBlock});
         cut.resize(cut.size() - 1);
         return cut;
       }()},
  };
  for (const Case& c : cases) {
    writeBytes(path, c.contents);
    EXPECT_EQ(file.open(path, freshFor(dovrak), OpenMode::readWrite), errorSettingsFileAccess) << c.what;
    EXPECT_FALSE(file.isOpen()) << c.what;
    // Equal bytes show that a refused open neither repairs nor truncates the file.
    EXPECT_EQ(readBytes(path), c.contents) << c.what;
  }
}

// Two blocks for two indexes, so the count and the size agree, but both
// plug-ins name block 0, which does hold the opener's own effect number:
// only the header's one-block-per-plug-in rule tells that it is damaged.
TEST_F(SettingsFileOnDisk, TwoPlugInsOnOneBlockAreRefusedEvenToThatBlocksOwner) {
  Bytes mirvelBlock = blockWithDefaults(1, {2, 38, 5});
  // Entry 1 of this block starts at 2 + 350 = 352.
  putLe16At(mirvelBlock, 2 + 350, 1);  // entry 1 in use, named "Kept"
  std::copy_n("Kept", 4, &mirvelBlock[2 + 350 + 2]);
  const Bytes shared = fileWith({{1, 0}, {11, 0}}, {mirvelBlock, blockWithDefaults(11, {7, 8})});
  // 400 + 2 * 9102 = 18604, so the size alone looks whole.
  ASSERT_EQ(shared.size(), 400u + 2 * 9102u);
  writeBytes(path, shared);
  LiveValues values{};
  values.sliderValue1 = 3;
  // A change reports whether it altered the block; saveAs gives -1 when it has no room.
  const settings::BlockChange saveNew = [&](SettingsBlock& block) { return block.saveAs("New", values) >= 0; };
  const settings::BlockChange removeKept = [](SettingsBlock& block) { return block.remove("Kept"); };
  // Every route in is refused alike: listing, the dialog's open, and a Save or Remove made through
  // change.
  EXPECT_EQ(file.open(path, freshFor(mirvel), OpenMode::readOnly), errorSettingsFileAccess) << "listing";
  EXPECT_EQ(file.open(path, freshFor(mirvel), OpenMode::readWrite), errorSettingsFileAccess) << "dialog";
  EXPECT_EQ(file.change(path, freshFor(mirvel), saveNew), errorSettingsFileAccess) << "saving";
  EXPECT_EQ(file.change(path, freshFor(mirvel), removeKept), errorSettingsFileAccess) << "removing";
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(readBytes(path), shared);
}

TEST_F(SettingsFileOnDisk, AnotherVersionIsReportedAsSuch) {
  Bytes old = fileWith({{11, 0}}, {blockWithDefaults(11, {7, 8})});
  // The version word at offset 0 becomes 2, while headerWith writes 3.
  putLe32At(old, 0, 2);
  writeBytes(path, old);
  EXPECT_EQ(file.open(path, freshFor(dovrak), OpenMode::readWrite), errorSettingsFileVersion);
  EXPECT_EQ(readBytes(path), old);
}

// File0 ends at 9502, and mirvel's new block, index 1, is placed there over the 3000 leftover
// bytes. Since 3000 < 9102, the file then ends exactly at 400 + 2 * 9102.
TEST_F(SettingsFileOnDisk, BytesLeftByAFailedAppendAreOverwrittenByTheNextOne) {
  Bytes file0 = fileWith({{11, 0}}, {blockWithDefaults(11, {7, 8})});
  Bytes leftover = file0;
  leftover.insert(leftover.end(), 3000, 0xEE);  // part of a block whose header update never came
  writeBytes(path, leftover);
  ASSERT_EQ(file.open(path, freshFor(mirvel), OpenMode::readWrite), 0);
  EXPECT_EQ(file.index(), 1);
  const Bytes after = readBytes(path);
  ASSERT_EQ(after.size(), 400u + 2 * 9102u);
  // Effect 1's header slot, at offset 4, now names block 1.
  EXPECT_EQ(le32At(after, headerIndexAt(1)), 1);
  EXPECT_EQ(le16At(after, blockAt(1)), 1);
  // Block 0's bytes after the header are untouched.
  EXPECT_TRUE(std::equal(file0.begin() + 400, file0.end(), after.begin() + 400));
}

// Dovrak's block sits at index 1 between two other plug-ins' blocks, and the expected file differs
// from the original only in the one entry Save As filled.
TEST_F(SettingsFileOnDisk, WriteBackTouchesOnlyItsOwnBlock) {
  const Bytes original = fileWith({{1, 0}, {11, 1}, {5, 2}},
                                  {blockWithDefaults(1, {2, 38, 5}), blockWithDefaults(11, {7, 8}),
                                   blockWithDefaults(5, {9, 6, 1})});
  writeBytes(path, original);
  ASSERT_EQ(file.open(path, freshFor(dovrak), OpenMode::readWrite), 0);
  EXPECT_FALSE(file.blockIsNew());
  LiveValues mine{};
  mine.sliderValue1 = 12;
  mine.sliderValue2 = 3;
  ASSERT_EQ(file.saveAs("Mine", mine), 1);
  ASSERT_EQ(file.writeBack(), 0);

  Bytes expected = original;
  // Entry 1 of block 1 is at 400 + 9102 + 2 + 350 = 9854.
  const std::size_t entry = entryAt(1, 1);
  putLe16At(expected, entry, 1);
  std::copy_n("Mine", 4, &expected[entry + 2]);
  putLe16At(expected, entry + 68, 12);
  putLe16At(expected, entry + 70, 3);
  EXPECT_EQ(readBytes(path), expected);
}

TEST_F(SettingsFileOnDisk, ReadOnlyOpeningNeverChangesTheDisk) {
  // A missing file is an error in read-only mode and is not created.
  EXPECT_EQ(file.open(path, freshFor(dovrak), OpenMode::readOnly), errorSettingsFileAccess);
  EXPECT_FALSE(fileExists(path));

  const Bytes one = fileWith({{11, 0}}, {blockWithDefaults(11, {7, 8})});
  writeBytes(path, one);
  // The file has no block for effect 5, so hesket gets its fresh block in memory only.
  ASSERT_EQ(file.open(path, freshFor(hesket), OpenMode::readOnly), 0);
  EXPECT_TRUE(file.blockIsNew());
  EXPECT_EQ(file.block().names(), std::vector<std::string>{"Defaults"});
  EXPECT_EQ(file.writeBack(), errorSettingsFileUpdate);  // a block only in memory has no place yet
  EXPECT_EQ(readBytes(path), one);

  writeBytes(path, Bytes(10, 0));
  // A 10-byte file is refused but, opened read-only, stays on disk.
  EXPECT_EQ(file.open(path, freshFor(dovrak), OpenMode::readOnly), errorSettingsFileAccess);
  EXPECT_TRUE(fileExists(path));
}

// On Linux, /dev/full accepts opens but fails every write for lack of space, so writeFile must
// return false.
TEST(SettingsFileWrites, AWriteTheDiskCannotTakeIsReported) {
  // A header-sized write fits in the C library's buffer; the failure shows
  // only when the bytes reach the device.
  platform::FileHandle full = platform::openFile("/dev/full", platform::FileMode::readWrite);
  ASSERT_NE(full, nullptr);
  const std::uint8_t header[400] = {};
  EXPECT_FALSE(platform::writeFile(full, header, sizeof header));
  platform::closeFile(full);
}

}  // namespace
}  // namespace tessary::testkit
