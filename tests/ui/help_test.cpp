// The Help buttons: which file, where, which topic, and what the user is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/effect_table.h"
#include "core/framework.h"
#include "tests/ui/help_test_support.h"
#include "ui/help.h"

namespace tessary {
namespace {

using testkit::HelpCall;
using testkit::HelpRecorder;
using testkit::kHelpFailure;

// The directory of this program, the library whose string table names the file.
std::string programDirectory() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

TEST(HelpTopic, IsTheEffectNumberOfTheRunningPlugIn) {
  struct Case {
    const char* plugIn;
    unsigned topic;
  };
  const Case cases[] = {{"mirvel", 1}, {"dovrak", 11}, {"orvale", 16}, {"dranth", 3}, {"pribel", 6}};
  for (const Case& c : cases) {
    Effect effect{effectConstants(c.plugIn), nullptr, nullptr, nullptr, nullptr, nullptr};
    framework.effect = &effect;
    EXPECT_EQ(ui::effectHelpTopic(), c.topic) << c.plugIn;
  }
  framework.effect = nullptr;
  EXPECT_EQ(ui::kTextureControlsHelpTopic, 17u);
}

// One test walks the help file through its states: the file next to this
// program is shared by every case that would look at it.
TEST(HelpButton, OpensTheFileNextToTheLibraryAtTheTopicAndQuitsOnClose) {
  const std::string helpFile = programDirectory() + "Tomex2.hlp";
  std::remove(helpFile.c_str());
  int dialog = 0;
  void* window = &dialog;

  {  // No help file: the user is told, the engine is never started.
    HelpRecorder recorder;
    ui::HelpLink link;
    EXPECT_FALSE(link.open(recorder.engine(), window, 11));
    link.close(recorder.engine(), window);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{kHelpFailure});
  }

  std::FILE* file = std::fopen(helpFile.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);

  {  // Opened twice, the same topic; closing quits once.
    HelpRecorder recorder;
    ui::HelpLink link;
    EXPECT_TRUE(link.open(recorder.engine(), window, 11));
    EXPECT_TRUE(link.open(recorder.engine(), window, 11));
    link.close(recorder.engine(), window);
    link.close(recorder.engine(), window);
    const std::vector<HelpCall> expected = {
        {"show", window, helpFile, 11}, {"show", window, helpFile, 11}, {"quit", window, helpFile, 0}};
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_TRUE(recorder.messages.empty());
  }

  {  // A dialog that closes without asking for help leaves the engine alone.
    HelpRecorder recorder;
    ui::HelpLink link;
    link.close(recorder.engine(), window);
    EXPECT_TRUE(recorder.calls.empty());
  }

  {  // The engine fails: the message, and the engine is still told to quit.
    HelpRecorder recorder;
    recorder.showSucceeds = false;
    ui::HelpLink link;
    EXPECT_FALSE(link.open(recorder.engine(), window, 17));
    link.close(recorder.engine(), window);
    const std::vector<HelpCall> expected = {{"show", window, helpFile, 17}, {"quit", window, helpFile, 0}};
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_EQ(recorder.messages, std::vector<std::string>{kHelpFailure});
  }
  std::remove(helpFile.c_str());
}

}  // namespace
}  // namespace tessary
