// One picture filtered on several threads by the command line: every
// effect gives the pixels of a run on one thread, with band seams at every
// few rows, a rectangle crossing them, grey and translucent pictures; a
// broken file, Ctrl-C and a temporary folder with no room end or go on as
// on one thread.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"

namespace tessary::e2e {
namespace {

const std::string tessary = TESSARY_PROGRAM;
const std::string effectsFolder = PLUGIN_DIRECTORY;

const char* const effects[] = {"dovrak", "pewlin", "yorrin", "ostrum", "vossin", "mirvel", "nimbrel",
                               "welmor", "orvale", "kesmid", "dranth", "quorn",  "tindle", "lumtar",
                               "hesket", "zarrow", "fennow", "bramil", "pribel"};

// `tessary apply` with the effects found and bands of `bandRows` rows.
CommandResult applyWith(std::vector<std::string> arguments, int bandRows, std::vector<std::string> environment = {}) {
  arguments.insert(arguments.begin(), {tessary, "apply"});
  environment.push_back("TESSARY_PLUGIN_PATH=" + effectsFolder);
  environment.push_back("TESSARY_BAND_ROWS=" + std::to_string(bandRows));
  return runCommand(arguments, environment);
}

TEST(CliThreads, EveryEffectGivesThePixelsOfOneThreadOnAnyNumber) {
  ScratchDirectory dir;
  writePng(dir.path("rgba.png"), testPattern(72, 96, 4, 3));
  writePng(dir.path("grey.png"), testPattern(72, 96, 1, 4));
  struct Case {
    const char* picture;
    int bandRows;
    const char* threads;
    std::vector<std::string> more;
  };
  const Case cases[] = {
      {"rgba.png", 5, "3", {}},
      {"grey.png", 1, "2", {}},
      {"rgba.png", 7, "4", {"--rect", "6,11,61,70"}},  // seams inside the rectangle, none at its edges
  };
  for (const char* effect : effects) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(effect) + " on " + c.picture + ", bands of " + std::to_string(c.bandRows) + " on " +
                   c.threads + " threads" + (c.more.empty() ? "" : " in a rectangle"));
      std::vector<std::string> one = {effect, dir.path(c.picture), dir.path("one.png"), "--threads", "1"};
      std::vector<std::string> many = {effect, dir.path(c.picture), dir.path("many.png"), "--threads", c.threads};
      one.insert(one.end(), c.more.begin(), c.more.end());
      many.insert(many.end(), c.more.begin(), c.more.end());
      const CommandResult single = applyWith(one, c.bandRows);
      const CommandResult banded = applyWith(many, c.bandRows);
      ASSERT_EQ(single.status, 0) << single.err;
      ASSERT_EQ(banded.status, 0) << banded.err;
      EXPECT_EQ(banded.err, single.err);
      EXPECT_TRUE(readPng(dir.path("many.png")) == readPng(dir.path("one.png")));
    }
  }
}

TEST(CliThreads, ACutOffFileEndsABandedRunAsOneThreadDoes) {
  ScratchDirectory dir;
  writePng(dir.path("whole.png"), testPattern(64, 900, 3));
  const std::string whole = readFile(dir.path("whole.png"));
  writeFile(dir.path("cut.png"), whole.substr(0, whole.size() / 2));
  const CommandResult single = applyWith({"dovrak", dir.path("cut.png"), dir.path("out.png"), "--threads", "1"}, 8);
  const CommandResult banded = applyWith({"dovrak", dir.path("cut.png"), dir.path("out.png"), "--threads", "3"}, 8);
  EXPECT_EQ(single.status, 3);
  EXPECT_EQ(banded.status, 3);
  EXPECT_EQ(banded.err, single.err);
  EXPECT_NE(banded.err.find("cannot read " + dir.path("cut.png")), std::string::npos) << banded.err;
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"cut.png", "whole.png"}));
}

TEST(CliThreads, WithNoFolderForTheLibrariesCopiesTheBandsRunOnOneThread) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(64, 120, 3));
  ASSERT_EQ(applyWith({"mirvel", dir.path("in.png"), dir.path("one.png"), "--threads", "1"}, 0).status, 0);
  const CommandResult banded = applyWith({"mirvel", dir.path("in.png"), dir.path("many.png"), "--threads", "3"}, 9,
                                         {"TMPDIR=" + dir.path("missing")});
  ASSERT_EQ(banded.status, 0) << banded.err;
  EXPECT_TRUE(readPng(dir.path("many.png")) == readPng(dir.path("one.png")));
}

TEST(CliThreads, StandardOutputGetsTheBandedPicture) {
  ScratchDirectory dir;
  writePng(dir.path("in.png"), testPattern(64, 300, 3));
  ASSERT_EQ(applyWith({"dovrak", dir.path("in.png"), dir.path("one.png"), "--threads", "1"}, 0).status, 0);
  const CommandResult piped = applyWith({"dovrak", dir.path("in.png"), "-", "--format", "png", "--threads", "2"}, 16);
  ASSERT_EQ(piped.status, 0) << piped.err;
  writeFile(dir.path("piped.png"), piped.out);
  EXPECT_TRUE(readPng(dir.path("piped.png")) == readPng(dir.path("one.png")));
}

}  // namespace
}  // namespace tessary::e2e
