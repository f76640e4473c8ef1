// The about box and the small logo's turn under wine, through winhost.exe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/wine_support.h"

namespace tessary::e2e {
namespace {

const std::string probeDll = windowsProbes + "/probe.dll";
const std::string probeDialogDll = windowsProbes + "/probedialog.dll";

// Writes the script to script.txt in `dir` and appends "--script" and its path after the given
// arguments, so a second call in the same directory overwrites the first script.
WinhostResult runScript(const ScratchDirectory& dir, const std::vector<std::string>& arguments, const std::string& script) {
  writeFile(dir.path("script.txt"), script);
  std::vector<std::string> withScript = arguments;
  withScript.insert(withScript.end(), {"--script", dir.path("script.txt")});
  return winhostRun(withScript);
}

// The fields start at zero, so a run with no window line leaves a frame that fails the size and
// position checks.
struct Frame {
  long x = 0, y = 0, width = 0, height = 0, screenWidth = 0, screenHeight = 0;
};

// Exactly one "window:" line is expected. Its six numbers are the box's x, y, width and height,
// then the screen's width and height; fields sscanf cannot read stay zero.
Frame frameOf(const WinhostResult& run) {
  Frame frame;
  const std::vector<std::string> lines = run.startingWith("window: ");
  EXPECT_EQ(lines.size(), 1u);
  if (!lines.empty()) {
    std::sscanf(lines[0].c_str(), "window: %ld %ld %ld %ld screen %ld %ld", &frame.x, &frame.y, &frame.width,
                &frame.height, &frame.screenWidth, &frame.screenHeight);
  }
  return frame;
}

TEST(WineAbout, SelectorZeroShowsTheBoxCentredAndOkClosesItWithZero) {
  ScratchDirectory dir;
  const std::string picture = dir.path("about.bmp");
  // "where 0" reports the window frame and "shot" saves a screenshot; clicking id 1 presses OK.
  const WinhostResult about = runScript(dir, {probeDll, "about"}, "wait 300\nwhere 0\nshot " + picture + "\nclick 1\n");
  EXPECT_EQ(about.status, 0);
  EXPECT_TRUE(about.has("result: 0 selector 0"));
  // A line starting with "winhost: " would be winhost's own report of a problem during the run.
  EXPECT_TRUE(about.startingWith("winhost: ").empty());

  // Across the middle of the screen, a third of the free height from the top.
  const Frame frame = frameOf(about);
  EXPECT_GT(frame.width, 300);
  // Integer halving of the free width and a third of the free height: on a 1024 × 768 screen a 620
  // × 460 box sits at x 202, y 102.
  EXPECT_EQ(frame.x, (frame.screenWidth - frame.width) / 2);
  EXPECT_EQ(frame.y, (frame.screenHeight - frame.height) / 3);

  // White behind the logos, and the logos drawn in colour.
  const Pixels shot = readBmp(picture);
  ASSERT_EQ(shot.width, frame.width);
  writePng(pictures + "/about_box.png", shot);  // to look at
  int white = 0, coloured = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int r = shot.at(x, y, 0), g = shot.at(x, y, 1), b = shot.at(x, y, 2);
      white += r == 255 && g == 255 && b == 255;
      // A pixel counts as coloured when its channels spread by more than 60, so white, black and
      // greys do not count.
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
    }
  }
  // More than a third of the shot must be pure white.
  EXPECT_GT(white, shot.width * shot.height / 3);
  EXPECT_GT(coloured, 500);
}

TEST(WineAbout, EscapeClosesTheBoxAsOkDoes) {
  ScratchDirectory dir;
  // Id 2 is the cancel command Escape sends; the box must still report the result OK gives.
  const WinhostResult about = runScript(dir, {probeDll, "about"}, "wait 200\nclick 2\n");
  EXPECT_TRUE(about.has("result: 0 selector 0"));
}

// Shift-, Ctrl- and Shift-Ctrl-clicks on the small logo turn the dialog once
// around and leave every pixel as it was; a click without a key does nothing.
void expectTurnsLeaveTheDialogAsItWas(const std::string& dll, const std::string& picture) {
  SCOPED_TRACE(dll);
  ScratchDirectory dir;
  Scratch scratch(48, 40, 3);
  std::string script = "wait 800\nlook " + dir.path("before.bmp") + "\n";
  const char* const keys[] = {"shift", "ctrl", "shift+ctrl", "none"};
  for (const char* key : keys) {
    script += std::string("press 442 ") + key + "\nwait 300\nlook " + dir.path(std::string(key) + ".bmp") + "\n";
  }
  script += "click 2\n";
  // The run ends with Cancel, which winhost reports as result 1 with selector 4.
  const WinhostResult run = runScript(dir, {dll, "run", scratch.in, scratch.out, "--dialog"}, script);
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  EXPECT_TRUE(run.startingWith("winhost: ").empty());
  const Pixels before = readBmp(dir.path("before.bmp"));
  EXPECT_GT(before.width, 100);
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const Pixels after = readBmp(dir.path(std::string(key) + ".bmp"));
    EXPECT_TRUE(after == before);
  }
  writePng(pictures + "/" + picture, before);  // to look at
}

TEST(WineAbout, TheSmallLogosTurnLeavesTheDialogAsItWas) {
  expectTurnsLeaveTheDialogAsItWas(probeDialogDll, "probe_dialog_logo.png");
}

TEST(WineAbout, TheSmallLogosTurnLeavesTheEffectSettingsDialogAsItWas) {
  // The first plug-in the native build produced stands in for every Effect Settings dialog.
  const std::vector<std::string> plugins = nativePluginNames();
  ASSERT_FALSE(plugins.empty());
  expectTurnsLeaveTheDialogAsItWas(windowsPlugins + "/" + plugins.front() + ".dll", "effect_settings_logo.png");
}

}  // namespace
}  // namespace tessary::e2e
