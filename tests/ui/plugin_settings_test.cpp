// A plug-in's own settings file: created beside it on the first run, shared
// with the other plug-ins of its collection, written back when the dialog
// closes, and every failure ending in its message.
#include <gtest/gtest.h>

#include <cstring>

#include "core/dispatcher.h"
#include "core/effect_table.h"
#include "core/errors.h"
#include "core/framework.h"
#include "tests/harness/test_host.h"
#include "tests/ui/settings_layout.h"
#include "ui/plugin_settings.h"

namespace tessary::testkit {
namespace {

void noHook() {}

// A plug-in with a real plug-in's constants; only configureEffect matters here.
Effect pluginLike(const char* name) {
  return {effectConstants(name), configureFromConstants, noHook, noHook, noHook, noHook};
}
const Effect dovrak = pluginLike("dovrak");    // two sliders 7, 8; number 11
const Effect mirvel = pluginLike("mirvel");    // three sliders 2, 38, 5; number 1
const Effect welmor = pluginLike("welmor");    // texture only; number 15

const char* const message304 = "An error occurred while trying to access and initialize the Stored Settings file.";
const char* const message306 = "An error occurred while trying to update the Stored Settings file.";
const char* const message307 = "There is no more space to save any new settings. Remove any existing settings to free space.";
const char* const message322 =
    "The settings file (.set extension) is an old version. Please delete this file and then run the effect once again.";

// One plug-in loaded by a host that asked for parameters: the state in
// which the Effect Settings dialog opens the settings file.
struct Plugin {
  explicit Plugin(const Effect& effect) : host(entryOf(effect), Image(32, 32, 1)) {
    EXPECT_EQ(host.call(selectorParameters), 0);
  }
  TestHost host;
};

class PluginSettings : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  std::string path = directory.file("Tomex2.set");
};

TEST_F(PluginSettings, FirstRunCreatesHeaderAndOneDefaultsBlock) {
  Plugin plugin(dovrak);
  live.sliderValue1 = 20;
  live.sliderValue2 = 40;
  ASSERT_EQ(openPluginSettingsAt(path), 0);
  EXPECT_EQ(live.sliderValue1, 7);  // a new block shows the defaults
  EXPECT_EQ(live.sliderValue2, 8);
  closePluginSettings();

  Bytes expected = headerWith({{11, 0}});
  const Bytes block = blockWithDefaults(11, {7, 8});
  expected.insert(expected.end(), block.begin(), block.end());
  const Bytes written = readBytes(path);
  ASSERT_EQ(written.size(), 9502u);
  for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "byte " << i;
  EXPECT_TRUE(plugin.host.messages.empty());
}

TEST_F(PluginSettings, SecondPluginAppendsItsBlockAndLeavesTheFirstAlone) {
  {
    Plugin first(dovrak);
    ASSERT_EQ(openPluginSettingsAt(path), 0);
    closePluginSettings();
  }
  const Bytes before = readBytes(path);
  {
    Plugin second(mirvel);
    ASSERT_EQ(openPluginSettingsAt(path), 0);
    EXPECT_EQ(pluginSettings().index(), 1);
    closePluginSettings();
  }
  const Bytes after = readBytes(path);
  ASSERT_EQ(after.size(), 400u + 2 * 9102u);
  EXPECT_EQ(le32At(after, headerIndexAt(11)), 0);
  EXPECT_EQ(le32At(after, headerIndexAt(1)), 1);
  EXPECT_TRUE(std::equal(before.begin() + 400, before.end(), after.begin() + 400)) << "block 0 changed";
  const Bytes second = blockWithDefaults(1, {2, 38, 5});
  EXPECT_TRUE(std::equal(second.begin(), second.end(), after.begin() + blockAt(1)));

  // The first plug-in finds its own block again, not the newer one.
  Plugin again(dovrak);
  ASSERT_EQ(openPluginSettingsAt(path), 0);
  EXPECT_EQ(pluginSettings().index(), 0);
  EXPECT_FALSE(pluginSettings().blockIsNew());
  closePluginSettings();
}

TEST_F(PluginSettings, AnotherVersionShowsItsMessageAndFails) {
  Bytes file = headerWith({{11, 0}});
  putLe32At(file, 0, 2);
  const Bytes block = blockWithDefaults(11, {7, 8});
  file.insert(file.end(), block.begin(), block.end());
  writeBytes(path, file);
  Plugin plugin(dovrak);
  EXPECT_EQ(openPluginSettingsAt(path), errorSettingsFileAccess);  // the dialog then ends and 304 follows
  EXPECT_EQ(plugin.host.messages, std::vector<std::string>{message322});
  EXPECT_EQ(readBytes(path), file);
}

TEST_F(PluginSettings, AFileShorterThanItsHeaderIsRemoved) {
  writeBytes(path, Bytes(399, 0));
  Plugin plugin(dovrak);
  EXPECT_EQ(openPluginSettingsAt(path), errorSettingsFileAccess);
  EXPECT_FALSE(fileExists(path));
  EXPECT_EQ(showError(errorSettingsFileAccess), 1);
  EXPECT_EQ(plugin.host.messages, std::vector<std::string>{message304});
}

TEST_F(PluginSettings, CancelAfterSaveAsKeepsTheNewEntry) {
  {
    Plugin plugin(mirvel);
    ASSERT_EQ(openPluginSettingsAt(path), 0);
    live.sliderValue1 = 9;
    live.sliderValue2 = 11;
    live.sliderValue3 = 13;
    ASSERT_EQ(pluginSettings().saveAs("Strong", live), 1);
    closePluginSettings();  // Cancel closes the dialog like Apply does
  }
  Plugin plugin(mirvel);
  ASSERT_EQ(openPluginSettingsAt(path), 0);
  const int slot = pluginSettings().block().find("Strong");
  ASSERT_EQ(slot, 1);
  LiveValues loaded{};
  pluginSettings().block().load(slot, loaded);
  EXPECT_EQ(loaded.sliderValue1, 9);
  EXPECT_EQ(loaded.sliderValue2, 11);
  EXPECT_EQ(loaded.sliderValue3, 13);
  closePluginSettings();
  const Bytes file = readBytes(path);
  EXPECT_EQ(le16At(file, entryAt(0, 1)), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[entryAt(0, 1) + 2])), "Strong");
  EXPECT_EQ(le16At(file, entryAt(0, 1) + 72), 13);
}

TEST_F(PluginSettings, AFailedWriteBackShowsItsMessage) {
  Plugin plugin(dovrak);
  ASSERT_EQ(openPluginSettingsAt(path), 0);
  std::remove(path.c_str());
  closePluginSettings();
  EXPECT_EQ(plugin.host.messages, std::vector<std::string>{message306});
  EXPECT_FALSE(fileExists(path));  // write back never creates a file
}

TEST_F(PluginSettings, WriteBackNeverOverwritesAnotherPluginsBlock) {
  Plugin plugin(dovrak);
  ASSERT_EQ(openPluginSettingsAt(path), 0);
  // While the dialog is open the file is replaced by one whose block 0
  // belongs to mirvel.
  Bytes other = headerWith({{1, 0}});
  const Bytes block = blockWithDefaults(1, {2, 38, 5});
  other.insert(other.end(), block.begin(), block.end());
  writeBytes(path, other);
  closePluginSettings();
  EXPECT_EQ(plugin.host.messages, std::vector<std::string>{message306});
  EXPECT_EQ(readBytes(path), other);
}

TEST_F(PluginSettings, ClosingKeepsAnotherProgramsSavesAndTellsOfANameThatFoundNoRoom) {
  Plugin plugin(dovrak);
  ASSERT_EQ(openPluginSettingsAt(path), 0);
  live.sliderValue1 = 12;
  ASSERT_EQ(pluginSettings().saveAs("Mine", live), 1);
  // Meanwhile another program fills every free entry of dovrak's block.
  Bytes full = readBytes(path);
  for (int k = 1; k < 26; ++k) {
    putLe16At(full, entryAt(0, k), 1);
    full[entryAt(0, k) + 2] = static_cast<std::uint8_t>('A' + k);
  }
  writeBytes(path, full);
  closePluginSettings();
  EXPECT_EQ(plugin.host.messages, std::vector<std::string>{message307});
  EXPECT_EQ(readBytes(path), full);
}

TEST_F(PluginSettings, TextureDefaultsFormTheDefaultsEntryOfTheTextureFamily) {
  Plugin plugin(welmor);
  live.texture.type = 4;
  std::strcpy(live.texture.path, "/old/file.tif");
  ASSERT_EQ(openPluginSettingsAt(path), 0);
  closePluginSettings();
  const Bytes file = readBytes(path);
  const std::size_t entry = entryAt(0, 0);
  const int expected[] = {2, 100, 4, 0, 5};  // welmor's type, scaling, relief, invert, light
  for (int i = 0; i < 5; ++i) EXPECT_EQ(le16At(file, entry + 74 + 2 * i), expected[i]) << "field " << i;
  EXPECT_EQ(live.texture.type, 2);
  EXPECT_EQ(live.texture.path[0], '\0');
}

TEST(SettingsPath, TheFileLiesBesideThePluginLibrary) {
  EXPECT_EQ(settingsPathBeside("C:\\Plugins\\Tomex\\dovrak.dll", "Tomex2.set"), "C:\\Plugins\\Tomex\\Tomex2.set");
  EXPECT_EQ(settingsPathBeside("/usr/lib/tessary/libdovrak.so", "Tomex3.set"), "/usr/lib/tessary/Tomex3.set");
  EXPECT_EQ(settingsPathBeside("dovrak.dll", "Tomex2.set"), "");
}

}  // namespace
}  // namespace tessary::testkit
