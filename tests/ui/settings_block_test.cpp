// The rules of the saved-settings list: Save, Save As, Remove, the name
// checks, the entry matching the live values, and which fields a plug-in
// stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "tests/ui/settings_layout.h"
#include "ui/settings_block.h"

namespace tessary::testkit {
namespace {

using settings::SettingsBlock;
using settings::SettingsOwner;

// Only the three sliders are set; value-initialisation leaves every other field, texture included,
// at zero.
LiveValues values(int s1, int s2, int s3) {
  LiveValues v{};
  v.sliderValue1 = static_cast<std::int16_t>(s1);
  v.sliderValue2 = static_cast<std::int16_t>(s2);
  v.sliderValue3 = static_cast<std::int16_t>(s3);
  return v;
}

// Effect 5 with three sliders and no texture, read the same way as {11, 2, false} in the file
// tests, where effect 11's block holds two sliders.
const SettingsOwner threeSliders{5, 3, false};
// A block with only Defaults listed, holding sliders 1, 2 and 3, so matching(values(1, 2, 3))
// lands on slot 0.
SettingsBlock freshBlock(const SettingsOwner& owner = threeSliders) {
  return SettingsBlock::fresh(owner, values(1, 2, 3), "Defaults");
}

// Copies the block's raw bytes so the layout helpers can read them at fixed offsets.
Bytes bytesOf(const SettingsBlock& block) { return Bytes(block.bytes().begin(), block.bytes().end()); }

// A result of 0 accepts the name. Defaults is refused in any case but not with a leading space,
// and a name of only spaces is as blank as an empty one.
TEST(SettingNames, DefaultsInAnyCaseAndBlankNamesAreRefused) {
  struct Case {
    const char* name;
    int problem;
  };
  // 32 characters is the longest name accepted; 33 is refused.
  const std::string longest(32, 'x');
  const std::string tooLong(33, 'x');
  const Case cases[] = {
      {"Defaults", errorDefaultsReadOnly}, {"defaults", errorDefaultsReadOnly}, {"DEFAULTS", errorDefaultsReadOnly},
      {"dEfAuLtS", errorDefaultsReadOnly}, {"   ", errorSettingName},          {"", errorSettingName},
      {" ", errorSettingName},             {tooLong.c_str(), errorSettingName}, {longest.c_str(), 0},
      {" Defaults", 0},                    {"Defaults2", 0},                   {" a ", 0},
      {"Strong", 0},
  };
  // The quoted name is printed so that a failing blank or space-only case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(settings::settingNameProblem(c.name, "Defaults"), c.problem) << '"' << c.name << '"';
}

// Each entry is 350 bytes after the block's 2-byte effect number, so entry 2 starts at 2 + 700 =
// 702.
TEST(SettingsRules, RemoveThenSaveAsReusesTheFreedSlot) {
  SettingsBlock block = freshBlock();
  ASSERT_EQ(block.saveAs("A", values(10, 10, 10)), 1);
  ASSERT_EQ(block.saveAs("B", values(20, 20, 20)), 2);
  ASSERT_EQ(block.saveAs("C", values(30, 30, 30)), 3);
  ASSERT_TRUE(block.remove("B"));
  const Bytes removed = bytesOf(block);
  // Remove clears only the in-use mark at 702.
  EXPECT_EQ(le16At(removed, 2 + 350 * 2), 0);  // free, but name and values stay
  // The name field starts 2 bytes into the entry, at 704.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&removed[2 + 350 * 2 + 2])), "B");
  // Slider 1 is at entry + 68 = 770 and still holds B's 20.
  EXPECT_EQ(le16At(removed, 2 + 350 * 2 + 68), 20);
  EXPECT_EQ(block.names(), (std::vector<std::string>{"Defaults", "A", "C"}));
  EXPECT_EQ(block.find("B"), -1);
  EXPECT_FALSE(block.remove("B"));

  // Save As takes the lowest free slot, 2, and names() lists in slot order, so D appears between A
  // and C.
  EXPECT_EQ(block.saveAs("D", values(40, 40, 40)), 2);
  EXPECT_EQ(block.names(), (std::vector<std::string>{"Defaults", "A", "D", "C"}));
}

// Defaults in slot 0 plus 25 saved names fills all 26 slots.
TEST(SettingsRules, TheTwentySixthNameIsAcceptedAndThenTheListIsFull) {
  SettingsBlock block = freshBlock();
  for (int i = 1; i <= 25; ++i) {
    EXPECT_FALSE(block.isFull()) << i;
    EXPECT_EQ(block.saveAs("name " + std::to_string(i), values(i, i, i)), i);
  }
  EXPECT_EQ(block.listedCount(), 26);
  EXPECT_TRUE(block.isFull());  // Save As is refused with message 307
  // A new name with no free slot gets -1.
  EXPECT_EQ(block.saveAs("one more", values(0, 0, 0)), -1);
  EXPECT_EQ(block.saveAs("name 7", values(70, 0, 0)), 7);  // replacing a listed name needs no free slot
}

// Save As of a listed name returns that name's slot and overwrites its values; a name differing
// only in case gets a new slot.
TEST(SettingsRules, SaveAsAnExistingNameReplacesItsValues) {
  SettingsBlock block = freshBlock();
  ASSERT_EQ(block.saveAs("Mine", values(4, 5, 6)), 1);
  ASSERT_EQ(block.saveAs("Mine", values(7, 8, 9)), 1);
  EXPECT_EQ(block.saveAs("mine", values(1, 1, 1)), 2);  // names compare exactly
  LiveValues loaded{};
  block.load(1, loaded);
  EXPECT_EQ(loaded.sliderValue1, 7);
  EXPECT_EQ(loaded.sliderValue3, 9);
}

// Save returns 0 when the name is listed and errorSettingsFileUpdate when it is empty or not
// found.
TEST(SettingsRules, SaveOverwritesTheSelectedEntryAndNeedsASelection) {
  SettingsBlock block = freshBlock();
  ASSERT_EQ(block.saveAs("Mine", values(4, 5, 6)), 1);
  EXPECT_EQ(block.save("Mine", values(14, 15, 16)), 0);
  EXPECT_EQ(block.save("", values(0, 0, 0)), errorSettingsFileUpdate);        // nothing selected: 306
  EXPECT_EQ(block.save("Missing", values(0, 0, 0)), errorSettingsFileUpdate);
  LiveValues loaded{};
  block.load(1, loaded);
  EXPECT_EQ(loaded.sliderValue2, 15);
}

// matching returns the lowest in-use slot whose owner's sliders all equal the live ones, and 0
// when none do.
TEST(SettingsRules, TheMatchingEntryComparesOnlyThePluginsSliders) {
  SettingsBlock block = freshBlock();
  ASSERT_EQ(block.saveAs("A", values(5, 6, 7)), 1);
  ASSERT_EQ(block.saveAs("B", values(5, 6, 8)), 2);
  EXPECT_EQ(block.matching(values(5, 6, 8)), 2);
  EXPECT_EQ(block.matching(values(1, 2, 3)), 0);
  EXPECT_EQ(block.matching(values(9, 9, 9)), 0);  // no match: Defaults
  block.remove("B");
  EXPECT_EQ(block.matching(values(5, 6, 8)), 0);  // a free entry never matches

  // A one-slider plug-in compares slider 1 only: the first such entry wins.
  SettingsBlock one = freshBlock({5, 1, false});
  ASSERT_EQ(one.saveAs("A", values(5, 6, 7)), 1);
  ASSERT_EQ(one.saveAs("B", values(5, 0, 0)), 2);
  EXPECT_EQ(one.matching(values(5, 99, 99)), 1);
}

// Entry 3 starts at 2 + 1050 = 1052. Slider 3 at +72, the texture from +74, the name and the
// block's leading effect number all keep 0x5A.
TEST(SettingsRules, OnlyThePluginsOwnFieldsAreWritten) {
  // A block from elsewhere with every byte set: a two-slider plug-in without
  // texture rewrites only the in-use mark and its two sliders.
  SettingsBlock::Bytes filled;
  // Every byte is set, so any write outside the owner's fields shows up in the comparison.
  filled.fill(0x5A);
  SettingsBlock block({11, 2, false}, filled);
  LiveValues v = values(7, 8, 9);
  v.texture = {4, 150, 9, 1, 3, "/x.tif"};
  block.store(3, v);
  Bytes expected(filled.begin(), filled.end());
  const std::size_t entry = 2 + 350 * 3;
  putLe16At(expected, entry, 1);
  putLe16At(expected, entry + 68, 7);
  putLe16At(expected, entry + 70, 8);
  EXPECT_EQ(bytesOf(block), expected);
}

// A textured owner stores five 16-bit texture fields at +74 to +83 and a 256-byte path at +88 to
// +344. The path is stored only for type 4.
TEST(SettingsRules, TextureFieldsTravelAndThePathOnlyForAFile) {
  const SettingsOwner textured{16, 2, true};
  SettingsBlock block = freshBlock(textured);
  LiveValues file = values(6, 16, 0);
  file.texture = {4, 150, 9, 1, 3, "/home/me/paper.tif"};
  LiveValues canvas = values(6, 16, 0);
  canvas.texture = {2, 80, 12, 0, 6, "/not/stored.tif"};
  ASSERT_EQ(block.saveAs("File", file), 1);
  ASSERT_EQ(block.saveAs("Canvas", canvas), 2);

  const Bytes bytes = bytesOf(block);
  const std::size_t fileEntry = 2 + 350, canvasEntry = 2 + 700;
  const int fileFields[] = {4, 150, 9, 1, 3}, canvasFields[] = {2, 80, 12, 0, 6};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(le16At(bytes, fileEntry + 74 + 2 * i), fileFields[i]);
    EXPECT_EQ(le16At(bytes, canvasEntry + 74 + 2 * i), canvasFields[i]);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[fileEntry + 88])), "/home/me/paper.tif");
  // The type-2 entry's path bytes stay zero even though its live path was not empty.
  EXPECT_TRUE(std::all_of(&bytes[canvasEntry + 88], &bytes[canvasEntry + 344], [](std::uint8_t b) { return b == 0; }));

  LiveValues live = values(0, 0, 0);
  std::strcpy(live.texture.path, "/kept.tif");
  // Loading type 2 sets the type and scaling fields.
  block.load(2, live);  // types 0-3 leave the live path as it was
  EXPECT_EQ(live.texture.type, 2);
  EXPECT_EQ(live.texture.scaling, 80);
  EXPECT_STREQ(live.texture.path, "/kept.tif");
  // Type 4 also copies the stored path over the live one.
  block.load(1, live);
  EXPECT_EQ(live.texture.type, 4);
  EXPECT_EQ(live.texture.lightPosition, 3);
  EXPECT_STREQ(live.texture.path, "/home/me/paper.tif");
}

// Entry 4 starts at 1402. With no zero anywhere, the 66-byte name field (+2 to +68) reads as 65
// characters and the 256-byte path as 255.
TEST(SettingsRules, UnterminatedFieldsAreCutToTheirLength) {
  // One block's 9102 bytes, the size blockWithDefaults also builds.
  Bytes raw(9102, 'q');
  const std::size_t entry = 2 + 350 * 4;
  putLe16At(raw, entry, 1);
  putLe16At(raw, entry + 74, 4);  // a file texture whose path has no terminator
  SettingsBlock::Bytes bytes;
  std::copy(raw.begin(), raw.end(), bytes.begin());
  SettingsBlock block({16, 2, true}, bytes);
  EXPECT_EQ(block.name(4), std::string(65, 'q'));
  LiveValues live{};
  block.load(4, live);
  EXPECT_EQ(std::string(live.texture.path), std::string(255, 'q'));
}

}  // namespace
}  // namespace tessary::testkit
