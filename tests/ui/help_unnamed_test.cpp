// A library whose string table lacks the help file's name.
#include <gtest/gtest.h>

#include "tests/ui/help_test_support.h"
#include "ui/help.h"

namespace tessary {
namespace {

TEST(HelpButtonWithoutFileName, ShowsResourceNotFoundThenTheHelpFailure) {
  testkit::HelpRecorder recorder;
  int dialog = 0;
  ui::HelpLink link;
  EXPECT_FALSE(link.open(recorder.engine(), &dialog, 5));
  link.close(recorder.engine(), &dialog);
  EXPECT_TRUE(recorder.calls.empty());
  const std::vector<std::string> expected = {testkit::kResourceMissing, testkit::kHelpFailure};
  EXPECT_EQ(recorder.messages, expected);
}

}  // namespace
}  // namespace tessary
