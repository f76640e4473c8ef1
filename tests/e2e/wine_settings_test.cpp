// One settings file for both builds: what the Windows plug-in's dialog saves
// beside its DLL, tessary lists and applies; what tessary saves, the Windows
// dialog offers and applies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/wine_support.h"

namespace tessary::e2e {
namespace {

// A scratch folder holding a copy of the Windows dovrak.dll, so that its
// settings file is made beside that copy and nowhere else.
struct PluginCopy {
  Scratch scratch{30, 30, 3};
  std::string dll = scratch.dir.path("dovrak.dll");
  std::string settingsFile = scratch.dir.path("Tomex2.set");
  PluginCopy() { std::filesystem::copy_file(windowsPlugins + "/dovrak.dll", dll); }

  WinhostResult runDialog(const std::string& script) {
    const std::string scriptPath = scratch.dir.path("script.txt");
    writeFile(scriptPath, script);
    return winhostRun({dll, "run", scratch.in, scratch.out, "--dialog", "--script", scriptPath});
  }
  CommandResult tessaryRun(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), tessary);
    return runCommand(arguments, {"TESSARY_PLUGIN_PATH=" + nativePlugins, "TESSARY_SETTINGS_DIR=" + scratch.dir.path()});
  }
};

TEST(WineSettings, TheDialogsSavedSettingIsReadByTessary) {
  ASSERT_FALSE(windowsBuild.empty() || wine.empty()) << "run through run_under_wine.sh";
  PluginCopy plugin;
  const WinhostResult run = plugin.runDialog(
      "scroll 417 12\n"
      "click 404\n"
      "title 0 Save Settings\n"
      "text 101 Wine look\n"
      "click 1\n"
      "title 0 Effect Settings\n"
      "click 1\n");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.startingWith("block: 12 8 ").size(), 1u);
  ASSERT_TRUE(fileExists(plugin.settingsFile));
  EXPECT_EQ(readFile(plugin.settingsFile).size(), 9502u);

  const CommandResult listed = plugin.tessaryRun({"settings", "dovrak"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "Defaults   Detail=7, Darkness=8\nWine look  Detail=12, Darkness=8\n");
}

TEST(WineSettings, TessarysSavedSettingIsOfferedByTheDialog) {
  ASSERT_FALSE(windowsBuild.empty() || wine.empty()) << "run through run_under_wine.sh";
  PluginCopy plugin;
  const CommandResult saved = plugin.tessaryRun({"settings", "dovrak", "save", "Cli look", "--s1", "3", "--s2", "40"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string before = readFile(plugin.settingsFile);

  // The list is sorted: "Cli look" comes before "Defaults".
  const WinhostResult run = plugin.runDialog(
      "items 402\n"
      "select 402 0\n"
      "click 1\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_TRUE(run.has("items 402: Cli look|Defaults"));
  ASSERT_EQ(run.startingWith("block: 3 40 ").size(), 1u);
  EXPECT_EQ(readFile(plugin.settingsFile), before);  // written back unchanged
}

}  // namespace
}  // namespace tessary::e2e
