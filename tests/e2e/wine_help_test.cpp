// The help files in the platform's help engine under wine: each topic opens
// by its context number and help closes when told to quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/wine_support.h"

namespace tessary::e2e {
namespace {

// The help file beside the DLLs, as a Windows path.
std::string helpFile(const std::string& name) {
  std::string path = "Z:" + windowsPlugins + "/" + name;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

struct TopicTitle {
  int number;
  const char* title;
};

void expectTopics(const std::string& file, const std::vector<TopicTitle>& topics) {
  SCOPED_TRACE(file);
  std::vector<std::string> arguments = {"help", "show", helpFile(file)};
  for (const TopicTitle& topic : topics) arguments.push_back(std::to_string(topic.number));
  const WinhostResult shown = winhostRun(arguments);
  ASSERT_EQ(shown.status, 0);
  for (const TopicTitle& topic : topics) {
    EXPECT_TRUE(shown.has("topic " + std::to_string(topic.number) + ": " + topic.title)) << topic.number;
  }
  EXPECT_TRUE(shown.has("help: closed"));
}

TEST(WineHelp, EveryEffectNumberOpensItsTopicAndQuitCloses) {
  ASSERT_FALSE(windowsBuild.empty() || wine.empty()) << "run through run_under_wine.sh";
  ASSERT_TRUE(fileExists(windowsPlugins + "/Tomex2.hlp"));
  ASSERT_TRUE(fileExists(windowsPlugins + "/Tomex3.hlp"));
  expectTopics("Tomex2.hlp", {{1, "Mirvel"}, {2, "Zarrow"}, {3, "Ostrum"}, {4, "Lumtar"}, {5, "Yorrin"},
                              {6, "Nimbrel"}, {7, "Vossin"}, {8, "Tindle"}, {9, "Bramil"}, {10, "Quorn"},
                              {11, "Dovrak"}, {12, "Kesmid"}, {13, "Fennow"}, {14, "Pewlin"}, {15, "Welmor"},
                              {16, "Orvale"}, {17, "Texture Controls"}});
  expectTopics("Tomex3.hlp", {{3, "Dranth"}, {5, "Hesket"}, {6, "Pribel"}, {17, "Texture Controls"}});
  EXPECT_TRUE(winhostRun({"help", "window"}).has("help: none"));
}

}  // namespace
}  // namespace tessary::e2e
