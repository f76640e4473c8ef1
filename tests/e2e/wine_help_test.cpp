// The help files in the platform's help engine under wine: each topic opens
// by its context number and help closes when told to quit; the dialogs' Help
// buttons open their topics, and closing the dialogs closes help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/wine_support.h"

namespace tessary::e2e {
namespace {

// The help file beside the DLLs, as a Windows path.
std::string helpFile(const std::string& name) {
  // The path gets a Z: prefix and every slash becomes a backslash, so a plug-in folder of /b/bin
  // and the name Tomex2.hlp give Z:\b\bin\Tomex2.hlp.
  std::string path = "Z:" + windowsPlugins + "/" + name;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Pairs a help context number with the title winhost is expected to print when that topic opens.
struct TopicTitle {
  int number;
  const char* title;
};

// Runs winhost once with every context number after the file, so one help session opens each topic
// in turn and is then told to quit.
void expectTopics(const std::string& file, const std::vector<TopicTitle>& topics) {
  SCOPED_TRACE(file);
  std::vector<std::string> arguments = {"help", "show", helpFile(file)};
  for (const TopicTitle& topic : topics) arguments.push_back(std::to_string(topic.number));
  const WinhostResult shown = winhostRun(arguments);
  // A failed run stops here, before the topic checks, so the failure shows as a bad status rather
  // than as a line missing for every topic.
  ASSERT_EQ(shown.status, 0);
  for (const TopicTitle& topic : topics) {
    // Each topic must appear as an exact line such as "topic 3: Ostrum"; the streamed number says
    // which topic is missing.
    EXPECT_TRUE(shown.has("topic " + std::to_string(topic.number) + ": " + topic.title)) << topic.number;
  }
  // This line shows that quitting actually closed help after the last topic.
  EXPECT_TRUE(shown.has("help: closed"));
}

TEST(WineHelp, EveryEffectNumberOpensItsTopicAndQuitCloses) {
  ASSERT_FALSE(windowsBuild.empty() || wine.empty()) << "run through run_under_wine.sh";
  // Both files are checked up front, so a missing file fails by name and not as a list of absent
  // topics.
  ASSERT_TRUE(fileExists(windowsPlugins + "/Tomex2.hlp"));
  ASSERT_TRUE(fileExists(windowsPlugins + "/Tomex3.hlp"));
  expectTopics("Tomex2.hlp", {{1, "Mirvel"}, {2, "Zarrow"}, {3, "Ostrum"}, {4, "Lumtar"}, {5, "Yorrin"},
                              {6, "Nimbrel"}, {7, "Vossin"}, {8, "Tindle"}, {9, "Bramil"}, {10, "Quorn"},
                              {11, "Dovrak"}, {12, "Kesmid"}, {13, "Fennow"}, {14, "Pewlin"}, {15, "Welmor"},
                              {16, "Orvale"}, {17, "Texture Controls"}});
  expectTopics("Tomex3.hlp", {{3, "Dranth"}, {5, "Hesket"}, {6, "Pribel"}, {17, "Texture Controls"}});
  // A separate winhost query afterwards must find no help window, so the show runs left nothing
  // open.
  EXPECT_TRUE(winhostRun({"help", "window"}).has("help: none"));
}

// A dialog run of `dll` on a small picture, driven by `steps`.
WinhostResult dialogRun(const std::string& dll, const std::string& steps) {
  Scratch scratch(40, 30, 3);
  const std::string script = scratch.dir.path("script.txt");
  writeFile(script, steps);
  // The scratch picture is 40 by 30 with three planes, and the dialog reads its steps from the
  // script written beside it.
  return winhostRun({dll, "run", scratch.in, scratch.out, "--dialog", "--script", script});
}

TEST(WineHelp, TheEffectSettingsHelpButtonOpensTheEffectsTopicAndCancelQuitsHelp) {
  const WinhostResult run = dialogRun(windowsPlugins + "/dovrak.dll",
                                      "wait 300\nclick 425\nhelp 10000\nclick 425\nhelp 10000\nclick 2\n");
  // Clicking control 425 twice must give exactly two help lines, so opening the topic again
  // reports it again instead of being ignored.
  EXPECT_EQ(run.startingWith("help: "), (std::vector<std::string>{"help: Dovrak", "help: Dovrak"}));
  EXPECT_TRUE(run.startingWith("message: ").empty());
  // The dialog still ends its run normally after help was opened and closed.
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  EXPECT_TRUE(winhostRun({"help", "window"}).has("help: none"));

  // This run ends with control 1 rather than 2, and help must be gone either way.
  const WinhostResult three = dialogRun(windowsPlugins + "/hesket.dll", "wait 300\nclick 425\nhelp 10000\nclick 1\n");
  EXPECT_EQ(three.startingWith("help: "), std::vector<std::string>{"help: Hesket"});
  EXPECT_TRUE(winhostRun({"help", "window"}).has("help: none"));
}

TEST(WineHelp, TheTextureControlsHelpButtonOpensTopicSeventeen) {
  const WinhostResult run = dialogRun(windowsPlugins + "/welmor.dll",
                                      "wait 300\nclick 431\nwait 300\nclick 101\nhelp 10000\nclick 2\nwait 300\nclick 2\n");
  // The script passes through a second dialog, reached by control 431, before any help step, and
  // exactly one help line must appear, for topic 17's title.
  EXPECT_EQ(run.startingWith("help: "), std::vector<std::string>{"help: Texture Controls"});
  EXPECT_TRUE(run.startingWith("message: ").empty());
  EXPECT_TRUE(winhostRun({"help", "window"}).has("help: none"));
}

TEST(WineHelp, WithoutTheHelpFileTheHelpButtonShowsMessage313) {
  ScratchDirectory alone;
  // A copy of the DLL alone in an empty folder has no help file beside it.
  const std::string dll = alone.path("dovrak.dll");
  writeFile(dll, readFile(windowsPlugins + "/dovrak.dll"));
  const WinhostResult run = dialogRun(dll, "wait 300\nclick 425\nhelp 2000\nclick 2\n");
  EXPECT_EQ(run.startingWith("message: "),
            std::vector<std::string>{"message: An error occurred while trying to display information about this effect."});
  EXPECT_EQ(run.startingWith("help: "), std::vector<std::string>{"help: none"});
  // The failed help attempt does not stop the dialog, which still ends its run normally.
  EXPECT_TRUE(run.has("result: 1 selector 4"));
}

}  // namespace
}  // namespace tessary::e2e
