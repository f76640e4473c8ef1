// The Windows build under wine, through winhost.exe: what a host sees of each
// DLL before running it, the host protocol with the probe plug-in, scripted
// dialogs, and the same pixels from the Windows DLL and the native library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/registration.h"
#include "tests/e2e/wine_support.h"
#include "tests/harness/hostile_floating_point.h"

namespace tessary::e2e {
namespace {

// Runs winhost's "inspect" on one DLL and checks each kind of line it prints against the
// registration helpers for this name, collection number and texture flag. Only a failed inspect
// run stops the check. Every later mismatch is reported with EXPECT, so one run lists all the
// differences.
void expectRegistration(const std::string& dll, const std::string& name, int collection, bool texture) {
  SCOPED_TRACE(dll);
  const WinhostResult inspect = winhostRun({dll, "inspect"});
  ASSERT_EQ(inspect.status, 0);
  const std::string displayName = displayNameOf(name);
  EXPECT_TRUE(inspect.has("resource PIMI 1 " + hex(moduleInformation(collection))));
  EXPECT_TRUE(inspect.has("resource _QZFM 1 " + hex(menuName(displayName))));
  EXPECT_TRUE(inspect.has("resource FLTD 1 " + hex(filterTable())));
  const std::set<std::string> exports = expectedExports(texture);
  for (const std::string& line : inspect.startingWith("export ")) {
    // The export's name is the text between the seven characters of "export " and the next space.
    // For example, "export Foo yes" gives "Foo"; with no further space, the rest of the line is
    // taken.
    const std::string name = line.substr(7, line.find(' ', 7) - 7);
    // An export the effect should carry must be reported " yes", and any other export must not be.
    EXPECT_EQ(line.ends_with(" yes"), exports.count(name) > 0) << line;
  }
  const std::vector<int> dialogs = expectedDialogs(texture);
  // Only these four dialog numbers are checked. Each must read " yes" exactly when expectedDialogs
  // lists it, and " no" otherwise.
  for (int dialog : {100, 300, 400, 700}) {
    const bool carried = std::find(dialogs.begin(), dialogs.end(), dialog) != dialogs.end();
    EXPECT_TRUE(inspect.has("dialog " + std::to_string(dialog) + (carried ? " yes" : " no")));
  }
  for (const Logo& logo : logos) {
    EXPECT_TRUE(inspect.has("bitmap " + std::string(logo.name) + " " + std::to_string(logo.width) + "x" +
                            std::to_string(logo.height) + "x" + std::to_string(logo.bits)))
        << logo.name;
  }
  for (const std::string& cursor : cursorNames()) EXPECT_TRUE(inspect.has("cursor " + cursor + " yes")) << cursor;
  // Exactly four texture lines are expected; they end in " 0" just when the effect is not a
  // texture effect.
  EXPECT_EQ(inspect.startingWith("texture ").size(), 4u);
  for (const std::string& line : inspect.startingWith("texture ")) EXPECT_EQ(line.ends_with(" 0"), !texture) << line;
  // The string lines are compared as one ordered vector, so their order and count matter as well
  // as their text.
  EXPECT_EQ(inspect.startingWith("string "), expectedStrings(displayName, collection, texture));
}

TEST(WineRegistration, EveryPluginAsAHostSeesIt) {
  // These paths are only filled in by the wrapper script; without it they are empty, and every
  // later path would be wrong.
  ASSERT_FALSE(windowsBuild.empty() || wine.empty()) << "run through run_under_wine.sh";
  // The two probes are checked first, both in collection 2; only probetexture carries the texture
  // resources.
  expectRegistration(windowsProbes + "/probe.dll", "probe", 2, false);
  expectRegistration(windowsProbes + "/probetexture.dll", "probetexture", 2, true);
  for (const std::string& name : nativePluginNames()) {
    const std::string dll = windowsPlugins + "/" + name + ".dll";
    ASSERT_TRUE(fileExists(dll)) << name << " is missing from the Windows build";
    // A name in collectionThree is checked against collection 3, any other against 2; the texture
    // flag comes from textureFamily.
    expectRegistration(dll, name, collectionThree.count(name) ? 3 : 2, textureFamily.count(name) > 0);
  }
}

// ---- The host protocol with the probe ----------------------------------------------

const std::string probeDll = windowsProbes + "/probe.dll";

TEST(WineProtocol, ARepeatRunFiltersEveryRowAndReportsProgress) {
  // Each protocol check runs once on a grey pattern and once on an RGB pattern.
  for (int planes : {1, 3}) {
    Scratch scratch(23, 30, planes);
    // The reference settings built below repeat these two options, brightness -6 and pattern 1, so
    // the output can be compared with probeResult.
    const WinhostResult run = winhostRun({probeDll, "run", scratch.in, scratch.out, "--s1", "-6", "--s2", "1"});
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(run.has("result: 0 selector 0"));
    EXPECT_TRUE(run.has("progress: 31 calls, last 30 of 30"));  // one row of lag: 31 continue calls
    ProbeSettings settings;
    settings.brightness = -6;
    settings.pattern = 1;
    EXPECT_EQ(readNetpbm(scratch.out), probeResult(scratch.input, settings));
  }
}

TEST(WineProtocol, TheParametersSelectorOpensTheEffectSettingsDialogAndCancelShowsNothing) {
  Scratch scratch(20, 20, 3);
  const std::string dll = scratch.dir.path("probe.dll");  // its settings file is made beside it
  writeFile(dll, readFile(probeDll));
  const std::string script = scratch.dir.path("script.txt");
  // The script clicks control 2, which this test expects to cancel. The run must end with status
  // 1, show no message and leave no output file.
  writeFile(script, "click 2\n");
  const WinhostResult run = winhostRun({dll, "run", scratch.in, scratch.out, "--dialog", "--script", script});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.startingWith("message: ").empty());
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  EXPECT_FALSE(fileExists(scratch.out));
}

TEST(WineProtocol, APluginCreatedBlockHoldsTheDefaults) {
  Scratch scratch(20, 12, 1);
  const WinhostResult run = winhostRun({probeDll, "run", scratch.in, scratch.out, "--plugin-block"});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.startingWith("block: ").size(), 1u);
  // rfind(prefix, 0) == 0 is a starts-with test; only the first three fields of the block are
  // pinned, here 4 0 0.
  EXPECT_EQ(run.startingWith("block: ")[0].rfind("block: 4 0 0 ", 0), 0u);
  EXPECT_EQ(readNetpbm(scratch.out), probeResult(scratch.input, ProbeSettings{}));
}

TEST(WineProtocol, PrepareRefusesASmallImageAndEqualColours) {
  // A 7 x 8 image is refused with message 303, while the 8 x 8 image below is accepted, so the
  // limit lies between those widths at height 8.
  Scratch small(7, 8, 1);
  const WinhostResult tooSmall = winhostRun({probeDll, "run", small.in, small.out, "--s1", "4"});
  EXPECT_EQ(tooSmall.startingWith("message: "), std::vector<std::string>{"message: " + messages.at(303)});
  EXPECT_TRUE(tooSmall.has("result: 1 selector 2"));
  EXPECT_FALSE(fileExists(small.out));

  Scratch exact(8, 8, 1);
  EXPECT_EQ(winhostRun({probeDll, "run", exact.in, exact.out}).status, 0);

  // Equal foreground and background colours are refused in prepare as well, this time with message
  // 319.
  const WinhostResult same = winhostRun({probeDll, "run", exact.in, exact.out + "2", "--fg", "336699", "--bg", "336699"});
  EXPECT_EQ(same.startingWith("message: "), std::vector<std::string>{"message: " + messages.at(319)});
  EXPECT_TRUE(same.has("result: 1 selector 2"));
}

TEST(WineProtocol, AbortStopsTheRunAtTheCallItIsAskedIn) {
  Scratch scratch(20, 30, 3);
  // The abort is asked for on the fifth continue call, so only calls 1 to 4 report progress.
  const WinhostResult run = winhostRun({probeDll, "run", scratch.in, scratch.out, "--abort-after", "5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  // Calls 1-4 report progress; the first row comes out in call 2 (one row of
  // lag), so the last report is 3 rows done.
  EXPECT_TRUE(run.has("progress: 4 calls, last 3 of 30"));
  EXPECT_TRUE(run.startingWith("message: ").empty());
  EXPECT_FALSE(fileExists(scratch.out));
}

TEST(WineProtocol, AnUnknownSelector) {
  // No image is needed here: the probe is called with selector 6 directly, and the expected result
  // is compared as printed.
  const WinhostResult unknown = winhostRun({probeDll, "selector", "6"});
  EXPECT_TRUE(unknown.has("result: -30100 selector 6"));
}

// ---- Scripted dialogs -----------------------------------------------------------------

const std::string probeDialogDll = windowsProbes + "/probedialog.dll";

TEST(WineDialog, AScriptMovesTheSliderPicksAnEntryTypesAndApplies) {
  Scratch scratch(24, 16, 3);
  const std::string script = scratch.dir.path("script.txt");
  const std::string picture = scratch.dir.path("dialog.bmp");
  // The script waits, saves a screenshot, scrolls control 10 to -9, picks entry 1 of control 11,
  // types into control 12 and clicks 1. The block then starts -9 1 0: the scroll replaces the 4
  // from --s1.
  writeFile(script,
            "# the probe's own dialog\n"
            "wait 500\n"
            "shot " + picture + "\n"
            "scroll 10 -9\n"
            "select 11 1\n"
            "text 12 Hello probe\n"
            "click 1\n");
  const WinhostResult run = winhostRun({probeDialogDll, "run", scratch.in, scratch.out, "--dialog", "--s1", "4",
                                        "--script", script});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.startingWith("message: "), std::vector<std::string>{"message: Hello probe"});
  EXPECT_EQ(run.startingWith("block: ")[0].rfind("block: -9 1 0 ", 0), 0u);
  ProbeSettings applied;
  applied.brightness = -9;
  applied.pattern = 1;
  EXPECT_EQ(readNetpbm(scratch.out), probeResult(scratch.input, applied));

  const Pixels shot = readBmp(picture);
  EXPECT_GT(shot.width, 100);
  EXPECT_GT(shot.height, 50);
  // adjacent_find with not_equal_to finds two neighbouring bytes that differ, so the screenshot is
  // not one flat value.
  EXPECT_NE(std::adjacent_find(shot.data.begin(), shot.data.end(), std::not_equal_to<>()), shot.data.end());
  writePng(pictures + "/probe_dialog.png", shot);  // to look at
}

TEST(WineDialog, CancelLeavesTheBlockAndTheImageAlone) {
  Scratch scratch(24, 16, 1);
  const std::string script = scratch.dir.path("script.txt");
  // The slider is moved to 20 before the cancel, yet the block still starts with the 7 from --s1.
  // This shows that cancelling drops the dialog's change.
  writeFile(script, "scroll 10 20\nclick 2\n");
  const WinhostResult run = winhostRun({probeDialogDll, "run", scratch.in, scratch.out, "--dialog", "--s1", "7",
                                        "--script", script});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  EXPECT_TRUE(run.startingWith("message: ").empty());
  EXPECT_EQ(run.startingWith("block: ")[0].rfind("block: 7 0 0 ", 0), 0u);
  EXPECT_FALSE(fileExists(scratch.out));
}

// ---- The same pixels from both builds ---------------------------------------------------

struct BothBuilds {
  // The name tessary is given, the path of the native library, and the path of the matching DLL.
  std::string name, library, dll;
};

// Every plug-in of the native build with its DLL, and the probes; a plug-in
// missing from the Windows build fails the test.
std::vector<BothBuilds> pluginsInBothBuilds() {
  // The probes come first, with their native libraries taken from nativeProbes rather than
  // nativePlugins.
  std::vector<BothBuilds> found = {{"probe", nativeProbes + "/libprobe.so", windowsProbes + "/probe.dll"},
                                   {"probetexture", nativeProbes + "/libprobetexture.so", windowsProbes + "/probetexture.dll"}};
  for (const std::string& name : nativePluginNames()) {
    const std::string dll = windowsPlugins + "/" + name + ".dll";
    // EXPECT rather than ASSERT: a missing DLL fails the test but is left out of the list, so the
    // other plug-ins are still compared.
    EXPECT_TRUE(fileExists(dll)) << name << " is missing from the Windows build";
    if (fileExists(dll)) found.push_back({name, nativePlugins + "/lib" + name + ".so", dll});
  }
  return found;
}

struct Variant {
  const char* name;
  std::uint8_t foreground[3], background[3];
  bool inset;  // filter a rectangle inside the image
};

// Three variants: default colours and controls, low values on a non-default colour pair inside an
// inset rectangle, and high values with the colours swapped.
const Variant variants[] = {
    {"defaults", {0, 0, 0}, {255, 255, 255}, false},
    {"lows", {0x20, 0x30, 0x40}, {0xE0, 0xC0, 0xA0}, true},
    {"highs", {255, 255, 255}, {0, 0, 0}, false},
};

std::string colour(const std::uint8_t rgb[3]) {
  char text[8];
  // Six lowercase hex digits plus the terminator fit in eight bytes; for example, {0x20, 0x30,
  // 0x40} gives "203040".
  std::snprintf(text, sizeof text, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

// The controls at their minimum, maximum or default, after the variant's name.
EffectValues variantValues(const EffectConstants& constants, const Variant& variant) {
  // The case is chosen by the first letter of the variant's name: 'l' ("lows") gives each slider
  // its minimum, 'h' ("highs") its maximum, and anything else its default.
  const bool low = variant.name[0] == 'l', high = variant.name[0] == 'h';
  EffectValues values = defaultValues(constants);
  for (int control = 0; control < 3; ++control) {
    const SliderRange& range = constants.sliders[control];
    values.sliders[control] = low ? range.minimum : high ? range.maximum : range.defaultValue;
  }
  if (low) {
    values.textureType = 0, values.scaling = 50, values.relief = 0, values.light = 0, values.invert = 1;
  } else if (high) {
    values.textureType = 3, values.scaling = 200, values.relief = 50, values.light = 7, values.invert = 0;
  } else {
    // The defaults variant keeps defaultValues' texture settings except invert, which is set to 0
    // like the highs.
    values.invert = 0;
  }
  return values;
}

TEST(WinePixels, TheWindowsAndNativeBuildsGiveTheSameImage) {
  // Each plug-in is run for three variants times two plane counts, six comparisons in all.
  for (const BothBuilds& plugin : pluginsInBothBuilds()) {
    const NativePlugin library(plugin.library);
    ASSERT_TRUE(library.opened()) << plugin.library;
    for (const Variant& variant : variants) {
      for (int planes : {1, 3}) {
        SCOPED_TRACE(plugin.name + " " + variant.name + " planes " + std::to_string(planes));
        ScratchDirectory dir;
        // One 64 x 48 pattern is written twice, as PNG for tessary and as Netpbm for winhost, so
        // both builds read the same pixels.
        const Pixels input = testPattern(64, 48, planes, 3);
        writePng(dir.path("in.png"), input);
        writeNetpbm(dir.path("in.pnm"), input);
        std::vector<std::string> native = {tessary, "apply", plugin.name, dir.path("in.png"), dir.path("native.png"),
                                           "--fg", colour(variant.foreground), "--bg", colour(variant.background)};
        std::vector<std::string> windows = {plugin.dll, "run", dir.path("in.pnm"), dir.path("windows.pnm"),
                                            "--fg", colour(variant.foreground), "--bg", colour(variant.background)};
        if (variant.inset) {
          // The same rectangle text goes to both hosts, so both filter the same inset.
          native.insert(native.end(), {"--rect", "3,2,40,30"});
          windows.insert(windows.end(), {"--rect", "3,2,40,30"});
        }
        const HostOptions options = valueOptions(library, variantValues(library.constants(), variant));
        native.insert(native.end(), options.native.begin(), options.native.end());
        windows.insert(windows.end(), options.windows.begin(), options.windows.end());
        // The folder holding the .so is passed as TESSARY_PLUGIN_PATH, so tessary loads the
        // library of this build.
        const std::string directory = plugin.library.substr(0, plugin.library.rfind('/'));
        const CommandResult nativeRun = runCommand(native, {"TESSARY_PLUGIN_PATH=" + directory});
        const WinhostResult windowsRun = winhostRun(windows);
        // A run one build refuses (the probe's last pattern asks for a row
        // below the image) is refused by the other for the same reason.
        ASSERT_EQ(windowsRun.status, nativeRun.status) << nativeRun.err << windowsRun.transcript();
        if (nativeRun.status != 0) {
          // The reason is the text after the last ": " of tessary's error output, and its last
          // character is dropped. For example, "...: too small\n" is looked for as "winhost: too
          // small".
          const std::string reason = nativeRun.err.substr(nativeRun.err.rfind(": ") + 2);
          EXPECT_TRUE(windowsRun.has("winhost: " + reason.substr(0, reason.size() - 1))) << nativeRun.err;
          continue;
        }
        const Pixels nativeOut = readPng(dir.path("native.png"));
        const Pixels windowsOut = readNetpbm(dir.path("windows.pnm"));
        // Pixels must match exactly, with no tolerance.
        EXPECT_EQ(nativeOut, windowsOut);
      }
    }
  }
}

// A host may leave the processor rounding another way with denormals
// flushed, or the x87 unit at reduced precision, before it even loads the
// plug-in: each DLL still gives the native build's pixels and leaves the
// host's state as it found it.
TEST(WinePixels, AHostsFloatingPointStateChangesNoPixel) {
  // A 200 x 150 part of the photograph from (130, 80) is used, in grey and in colour.
  const Region part{130, 80, 200, 150};
  for (int planes : {1, 3}) {
    const Photograph photograph(planes, &part);
    for (const BothBuilds& plugin : pluginsInBothBuilds()) {
      const std::string& name = plugin.name;
      const NativePlugin library(plugin.library);
      ASSERT_TRUE(library.opened()) << plugin.library;
      // Only default values are used, and the native run is made once per plug-in, before the loop
      // over states, as the expected image.
      const HostOptions defaults = valueOptions(library, defaultValues(library.constants()));
      std::vector<std::string> nativeArguments = {tessary, "apply", name, photograph.png, photograph.dir.path("native.png")};
      nativeArguments.insert(nativeArguments.end(), defaults.native.begin(), defaults.native.end());
      const std::string directory = plugin.library.substr(0, plugin.library.rfind('/'));
      const CommandResult nativeRun = runCommand(nativeArguments, {"TESSARY_PLUGIN_PATH=" + directory});
      ASSERT_EQ(nativeRun.status, 0) << name << ": " << nativeRun.err;
      const Pixels expected = readPng(photograph.dir.path("native.png"));
      // Each state's SSE control value and x87 control word are passed to winhost. The run must
      // report "floating point: kept" and give exactly the native pixels.
      for (const testing::HostileFloatingPoint& hostile : testing::hostileFloatingPointStates()) {
        SCOPED_TRACE(name + " planes " + std::to_string(planes) + " under " + hostile.name);
        // One output path is reused for every state; it is read back right after each run.
        const std::string windows = photograph.dir.path("windows.pnm");
        std::vector<std::string> arguments = {plugin.dll, "run", photograph.netpbm, windows,
                                              "--mxcsr", std::to_string(hostile.state.sse),
                                              "--x87-control", std::to_string(hostile.state.x87)};
        arguments.insert(arguments.end(), defaults.windows.begin(), defaults.windows.end());
        const WinhostResult run = winhostRun(arguments);
        ASSERT_EQ(run.status, 0) << run.transcript();
        EXPECT_TRUE(run.has("floating point: kept")) << run.transcript();
        EXPECT_EQ(readNetpbm(windows), expected);
      }
    }
  }
}

}  // namespace
}  // namespace tessary::e2e
