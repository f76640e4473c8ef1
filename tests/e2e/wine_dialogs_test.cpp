// The Effect Settings, Save Settings and Texture Controls dialogs of the
// Windows build under wine, driven through winhost's scripts: the controls a
// plug-in shows, the sliders, saved settings across openings, Apply and the
// repeat run, the texture dialog; pictures of the three dialogs are left in
// the build folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/registration.h"
#include "tests/e2e/wine_support.h"

namespace tessary::e2e {
namespace {

// A plug-in DLL copied into a folder of its own, where its settings file is made.
struct PluginCopy {
  // `dir` is declared before `dll` so it is built first: `dll`'s initializer already calls
  // dir.path. Each copy starts in an empty folder, with no settings file yet.
  ScratchDirectory dir;
  std::string dll;
  explicit PluginCopy(const std::string& name) : dll(dir.path(name + ".dll")) {
    writeFile(dll, readFile(windowsPlugins + "/" + name + ".dll"));
  }
  // Plug-ins of collection 2 keep their settings in Tomex2.set beside the DLL, the name of string
  // 101. Every plug-in these tests copy is outside collectionThree.
  std::string settingsFile() const { return dir.path("Tomex2.set"); }
};

// Arguments run in the order dll, "run", input, output, "--dialog", the extra options, then
// "--script" with the script written into the scratch folder.
WinhostResult runDialog(const std::string& dll, const Scratch& scratch, const std::string& script,
                        const std::vector<std::string>& options = {}) {
  const std::string file = scratch.dir.path("script.txt");
  writeFile(file, script);
  std::vector<std::string> arguments = {dll, "run", scratch.in, scratch.out, "--dialog"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"--script", file});
  return winhostRun(arguments);
}

// Each line must appear somewhere in the run's output; their order is not checked.
void expectLines(const WinhostResult& run, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_TRUE(run.has(line)) << "missing: " << line;
}

// Leaves the picture for people to look at, after checking it shows something.
void keepPicture(const std::string& bmp, const std::string& png) {
  const Pixels shot = readBmp(bmp);
  EXPECT_GT(shot.width, 200);
  EXPECT_GT(shot.height, 100);
  writePng(pictures + "/" + png, shot);
}

// at() throws for ids without a message, such as 314.
std::string messageLine(int id) { return "message: " + messages.at(id); }

// ---- What a plug-in shows -------------------------------------------------------------

TEST(WineEffectSettings, ATwoSliderPluginShowsTwoRowsAndNoList) {
  PluginCopy dovrak("dovrak");
  Scratch scratch(40, 30, 3);
  const std::string picture = scratch.dir.path("dialog400.bmp");
  std::string script = "wait 300\nshot " + picture + "\n";
  // "show" reports a control as absent, or as enabled or disabled with its text, and for sliders
  // also the position and range.
  for (int id : {406, 414, 415, 416, 417, 418, 419, 420, 421, 422, 426, 431, 402, 403, 405, 412, 1}) {
    script += "show " + std::to_string(id) + "\n";
  }
  script += "items 402\nclick 2\n";
  const WinhostResult run = runDialog(dovrak.dll, scratch, script, {"--s1", "7", "--s2", "8"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.has("result: 1 selector 4"));
  EXPECT_TRUE(run.startingWith("message: ").empty());
  expectLines(run, {"control 406: enabled 'Dovrak'", "control 414: enabled 'Detail'",
                    "control 415: enabled 'Darkness'", "control 416: absent",
                    "control 417: enabled '' position 7 range 1 24", "control 418: enabled '' position 8 range 1 50",
                    "control 419: absent", "control 420: enabled '7'", "control 421: enabled '8'",
                    "control 422: absent", "control 426: absent", "control 431: absent",
                    // The values are the defaults: "Defaults" is chosen, and it can be neither saved nor removed.
                    "items 402: Defaults", "control 402: enabled 'Defaults'", "control 403: disabled '&Save'",
                    "control 405: disabled '&Remove'", "control 412: enabled '&Preview'", "control 1: enabled '&Apply'"});
  // rfind(prefix, 0) == 0 tests that the first block line starts with the given values 7 and 8.
  EXPECT_EQ(run.startingWith("block: ")[0].rfind("block: 7 8 ", 0), 0u);  // Cancel keeps the block
  keepPicture(picture, "dialog_400.png");
}

// A first opening, before the plug-in has a saved block, shows the defaults.
TEST(WineEffectSettings, AListPluginShowsItsListInTheSecondRow) {
  PluginCopy vossin("vossin");
  Scratch scratch(40, 30, 3);
  // This is the first opening and there is no saved block, so the given --s values are not shown;
  // the defaults 40, Regular and 50 are. "select 426 7" picks Horizontal, the eighth item counted
  // from zero, and Apply stores 40 7 50.
  const WinhostResult run = runDialog(vossin.dll, scratch,
                                      "show 415\nshow 418\nshow 421\nshow 426\nitems 426\nshow 416\nshow 419\n"
                                      "show 422\nselect 426 7\nclick 1\n",
                                      {"--s1", "1", "--s2", "3", "--s3", "2"});
  ASSERT_EQ(run.status, 0);
  expectLines(run, {"control 415: enabled 'Grain Type'", "control 418: absent", "control 421: absent",
                    "control 426: enabled 'Regular'",
                    "items 426: Regular|Soft|Sprinkles|Clumped|Contrasty|Enlarged|Stippled|Horizontal|Vertical|Speckle",
                    "control 416: enabled 'Contrast'", "control 419: enabled '' position 50 range 0 100",
                    "control 422: enabled '50'"});
  EXPECT_EQ(run.startingWith("block: ")[0].rfind("block: 40 7 50 ", 0), 0u);
}

// ---- Sliders, Apply and the repeat run --------------------------------------------------

TEST(WineEffectSettings, SlidersStepByLinePageAndThumbAndApplyFeedsTheRepeatRun) {
  PluginCopy dovrak("dovrak");
  Scratch scratch(48, 36, 3);
  // Starting at 7: one line down gives 6, two pages up give 8, dragging gives 20, scrolling to 30
  // stops at 24, and one more line up stays at 24. The second slider goes from 8 to 7 with one
  // page down.
  const WinhostResult run = runDialog(dovrak.dll, scratch,
                                      "line 417 -1\nshow 420\n"
                                      "page 417 1\npage 417 1\nshow 420\n"
                                      "track 417 20\nshow 420\nshow 417\n"
                                      "scroll 417 30\nshow 420\n"
                                      "line 417 1\nshow 420\n"
                                      "page 418 -1\nshow 421\n"
                                      "show 403\nshow 412\n"
                                      "click 1\n",
                                      {"--s1", "7", "--s2", "8", "--repeat"});
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> values = {"control 420: enabled '6'", "control 420: enabled '8'",
                                           "control 420: enabled '20'", "control 420: enabled '24'",
                                           "control 421: enabled '7'"};
  expectLines(run, values);
  EXPECT_TRUE(run.has("control 417: enabled '' position 20 range 1 24"));  // the thumb follows while dragged
  EXPECT_EQ(run.startingWith("control 420: enabled '24'").size(), 2u);    // clamped at the top, and stays there
  EXPECT_TRUE(run.has("control 403: disabled '&Save'"));                   // "Defaults" is still chosen
  EXPECT_TRUE(run.has("control 412: enabled '&Preview'"));
  // Two result lines: the dialog run, then the repeat run.
  EXPECT_EQ(run.startingWith("result: "), (std::vector<std::string>{"result: 0 selector 0", "result: 0 selector 0"}));
  EXPECT_EQ(run.startingWith("block: ")[0].rfind("block: 24 7 ", 0), 0u);

  // The repeat run used the applied values: the same image as a run given them.
  Scratch direct(48, 36, 3);
  const WinhostResult given = winhostRun({dovrak.dll, "run", direct.in, direct.out, "--s1", "24", "--s2", "7"});
  ASSERT_EQ(given.status, 0);
  // The repeat run's image must equal a direct run given 24 and 7, and must differ from the input,
  // so the effect did change it.
  EXPECT_EQ(readNetpbm(scratch.out), readNetpbm(direct.out));
  EXPECT_NE(readNetpbm(scratch.out), scratch.input);
}

// ---- Saved settings ---------------------------------------------------------------------

// Entry `slot` of the first block of a settings file: in use, name, slider 1 and 2.
struct StoredEntry {
  int used;
  std::string name;
  int slider1, slider2;
};

// Slot 1 starts at 400 + 2 + 350 = 752. A file too short for the whole entry gives used -1, which
// no check here expects.
StoredEntry storedEntry(const std::string& file, int slot) {
  const std::string bytes = readFile(file);
  const std::size_t at = 400 + 2 + 350 * static_cast<std::size_t>(slot);
  if (bytes.size() < at + 350) return {-1, "", 0, 0};
  // Reads a signed little-endian 16-bit value at an offset inside the entry.
  const auto int16 = [&](std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at + offset]) |
                                     static_cast<unsigned char>(bytes[at + offset + 1]) << 8);
  };
  // The name is read as a NUL-terminated string starting two bytes into the entry; the sliders are
  // at offsets 68 and 70.
  return {int16(0), std::string(bytes.c_str() + at + 2), int16(68), int16(70)};
}

TEST(WineSavedSettings, SaveAsThenCancelKeepsTheNameForTheNextOpeningWhereItCanBeRemoved) {
  PluginCopy dovrak("dovrak");
  Scratch first(40, 30, 1);
  const std::string picture = first.dir.path("dialog100.bmp");
  // Save is disabled until a name is typed. "defaults" is refused with message 308 even though it
  // is typed in lower case, and then "Mine" is saved. Its first slider is 8 after the line step up
  // from 7.
  const WinhostResult saving = runDialog(dovrak.dll, first,
                                         "line 417 1\n"
                                         "click 404\ntitle 0 Save Settings\nshot " + picture + "\nshow 1\n"
                                         "text 101 defaults\nshow 1\nclick 1\n"
                                         "text 101 Mine\nclick 1\n"
                                         "title 0 Effect Settings\nitems 402\nshow 402\nshow 403\nshow 405\n"
                                         "click 2\n",
                                         {"--s1", "7", "--s2", "8"});
  EXPECT_EQ(saving.status, 1);
  EXPECT_EQ(saving.startingWith("message: "), std::vector<std::string>{messageLine(308)});
  expectLines(saving, {"control 1: disabled '&Save'", "control 1: enabled '&Save'", "items 402: Defaults|Mine",
                       "control 402: enabled 'Mine'", "control 403: disabled '&Save'", "control 405: enabled '&Remove'"});
  keepPicture(picture, "dialog_100.png");
  // Cancel wrote the block back: one header and one block, "Mine" in the first free entry.
  EXPECT_EQ(readFile(dovrak.settingsFile()).size(), 9502u);
  const StoredEntry mine = storedEntry(dovrak.settingsFile(), 1);
  EXPECT_EQ(mine.used, 1);
  EXPECT_EQ(mine.name, "Mine");
  EXPECT_EQ(mine.slider1, 8);
  EXPECT_EQ(mine.slider2, 8);

  // Opened again with Mine's values: Mine is chosen. Saving as Mine again
  // asks first; then Mine is removed.
  Scratch second(40, 30, 1);
  // Opened with Mine's values 8 and 8, Mine is chosen and Save is enabled. "answer 7" says No to
  // the replace question, so Mine is kept and the Save Settings box is cancelled; "answer 6" says
  // Yes to the removal.
  const WinhostResult removing = runDialog(dovrak.dll, second,
                                           "show 402\nshow 403\nshow 405\n"
                                           "click 404\ntitle 0 Save Settings\ntext 101 Mine\nanswer 7\nclick 1\n"
                                           "wait 300\nclick 2\ntitle 0 Effect Settings\n"
                                           "answer 6\nclick 405\nwait 300\n"
                                           "items 402\nshow 403\nshow 405\nclick 2\n",
                                           {"--s1", "8", "--s2", "8"});
  EXPECT_EQ(removing.status, 1);
  EXPECT_EQ(removing.startingWith("message: "),
            (std::vector<std::string>{"message: Replace existing 'Mine'?", "message: Are you sure you want to remove 'Mine'?"}));
  expectLines(removing, {"control 402: enabled 'Mine'", "control 403: enabled '&Save'", "control 405: enabled '&Remove'",
                         "items 402: Defaults", "control 403: disabled '&Save'", "control 405: disabled '&Remove'"});
  const StoredEntry removed = storedEntry(dovrak.settingsFile(), 1);
  EXPECT_EQ(removed.used, 0);
  // Removal only clears the in-use flag.
  EXPECT_EQ(removed.name, "Mine");  // a removed entry keeps its bytes
}

// ---- Texture Controls ---------------------------------------------------------------------

TEST(WineTextureControls, ACancelledFileChoiceLeavesCanvasAndOkEnablesSaveAndPreview) {
  PluginCopy welmor("welmor");
  Scratch scratch(40, 30, 3);
  const std::string picture = scratch.dir.path("dialog300.bmp");
  // A saved name makes a preview possible. After the preview, Save and Preview are disabled until
  // the texture dialog is closed with OK. Choosing "TIFF File..." opens the file dialog, and
  // cancelling it puts Canvas back rather than the Brick chosen just before.
  const WinhostResult run = runDialog(welmor.dll, scratch,
                                      "click 404\ntitle 0 Save Settings\ntext 101 Mine\nclick 1\n"
                                      "title 0 Effect Settings\nclick 412\nwait 300\nshow 403\nshow 412\n"
                                      "click 431\ntitle 0 Texture Controls\nshot " + picture + "\n"
                                      "items 113\nshow 113\nshow 102\nshow 114\nshow 103\nshow 115\n"
                                      "select 113 0\nshow 113\n"
                                      "select 113 4\ntitle 0 Open\nclick 2\n"
                                      "title 0 Texture Controls\nshow 113\nclick 1\n"
                                      "title 0 Effect Settings\nshow 403\nshow 412\nclick 1\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_TRUE(run.startingWith("message: ").empty());
  expectLines(run, {"control 403: disabled '&Save'", "control 412: disabled '&Preview'",
                    "items 113: Brick|Burlap|Canvas|Sandstone|TIFF File...",
                    // welmor's texture defaults, as its block is new: Canvas, 100 %, relief 4
                    "control 113: enabled 'Canvas'", "control 102: enabled '' position 100 range 50 200",
                    "control 114: enabled '100'", "control 103: enabled '' position 4 range 0 50",
                    "control 115: enabled '4'", "control 113: enabled 'Brick'", "control 403: enabled '&Save'",
                    "control 412: enabled '&Preview'"});
  EXPECT_EQ(run.startingWith("control 113: enabled 'Canvas'").size(), 2u);  // again after the cancelled choice
  // The 2 in the block is Canvas's place in the texture list, followed by its default 100 and 4.
  EXPECT_EQ(run.startingWith("block: ")[0].rfind("block: 0 0 0 2 100 4 0 5 ", 0), 0u);
  keepPicture(picture, "dialog_300.png");
}

// ---- Every plug-in -------------------------------------------------------------------------

TEST(WineEffectSettings, EveryPluginOpensItsDialogForApplyAndCancel) {
  // Each plug-in is opened twice in separate scratch folders. Apply must return 0 and write the
  // output image; Cancel must return 1 and write nothing.
  for (const std::string& name : nativePluginNames()) {
    SCOPED_TRACE(name);
    PluginCopy plugin(name);
    Scratch applied(32, 32, 3);
    const WinhostResult apply = runDialog(plugin.dll, applied, "show 406\nclick 1\n");
    EXPECT_EQ(apply.status, 0);
    EXPECT_TRUE(apply.has("control 406: enabled '" + displayNameOf(name) + "'"));
    EXPECT_TRUE(apply.has("result: 0 selector 0"));
    EXPECT_TRUE(apply.startingWith("message: ").empty());
    EXPECT_TRUE(fileExists(applied.out));
    Scratch cancelled(32, 32, 3);
    const WinhostResult cancel = runDialog(plugin.dll, cancelled, "click 2\n");
    EXPECT_EQ(cancel.status, 1);
    EXPECT_TRUE(cancel.has("result: 1 selector 4"));
    EXPECT_TRUE(cancel.startingWith("message: ").empty());
    EXPECT_FALSE(fileExists(cancelled.out));
  }
}

}  // namespace
}  // namespace tessary::e2e
