// The GIMP plug-in end to end: GIMP run headless from a batch script on a
// real photograph, its images read back with libpng and compared with what
// the tessary command makes of the same file with the same settings and
// colours; refusals seen as GIMP reports them; the dialog under Xvfb.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "core/effect.h"
#include "plugin/native_exports.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/registration.h"

namespace tessary::e2e {
namespace {

const std::string tessary = TESSARY_PROGRAM;
const std::string gimpPlugin = GIMP_PLUGIN_PROGRAM;
const std::string pluginDirectory = NATIVE_PLUGIN_DIRECTORY;
const std::string photograph = SAMPLE_PHOTOGRAPH;
const std::string windowPicture = X_WINDOW_PICTURE_PROGRAM;
const std::string pictures = PICTURE_DIRECTORY;

// The colours GIMP's context and the command line are given.
const std::string foregroundList = "'(10 20 30)", backgroundList = "'(250 240 200)";
const std::string foregroundHex = "0a141e", backgroundHex = "faf0c8";
// A selection inside the 451 x 300 photograph.
const int selectX = 40, selectY = 30, selectW = 200, selectH = 150;

// A GIMP profile folder holding only our plug-in, linked so that it finds
// the effect libraries beside its resolved path as an installed copy would.
void makeGimpProfile(const std::string& folder) {
  for (const char* sub : {"", "/plug-ins", "/plug-ins/tessary-gimp", "/gradients", "/brushes", "/patterns"}) {
    mkdir((folder + sub).c_str(), 0700);
  }
  ASSERT_EQ(symlink(gimpPlugin.c_str(), (folder + "/plug-ins/tessary-gimp/tessary-gimp").c_str()), 0);
}

CommandResult runGimp(const std::string& profile, const std::vector<std::string>& commands,
                      std::vector<std::string> environment = {}) {
  std::vector<std::string> arguments{"timeout", "900", "gimp-console-2.10", "-i", "-d", "-f"};
  for (const std::string& command : commands) {
    arguments.push_back("-b");
    arguments.push_back(command);
  }
  arguments.push_back("-b");
  arguments.push_back("(gimp-quit 0)");
  environment.push_back("GIMP2_DIRECTORY=" + profile);
  return runCommand(arguments, environment);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// One batch command that loads each input once and runs every case on a
// copy of it, so that GIMP starts as few helper programs as it can. Each
// case evaluates `body` with `img` and `d` (the active drawable) after the
// colours are set, then saves the drawable (colours under transparent
// pixels kept) unless `out` is empty.
class BatchScript {
 public:
  void add(const std::string& in, const std::string& out, const std::string& body) {
    if (!inputs_.count(in)) inputs_[in] = "in" + std::to_string(inputs_.size());
    std::string text = "(let* ((img (car (gimp-image-duplicate " + inputs_[in] +
                       "))) (d (car (gimp-image-get-active-drawable img)))) " + body;
    if (!out.empty()) text += " (file-png-save2 1 img d " + quoted(out) + " " + quoted(out) + " 0 9 0 0 0 0 0 0 1)";
    cases_.push_back(text + " (gimp-image-delete img))");
  }

  std::string command() const {
    std::string text = "(let* (";
    for (const auto& [path, name] : inputs_) text += "(" + name + " (car (file-png-load 1 " + quoted(path) + " " + quoted(path) + ")))";
    text += ") (gimp-context-set-foreground " + foregroundList + ") (gimp-context-set-background " + backgroundList + ")";
    for (const std::string& one : cases_) text += " " + one;
    return text + ")";
  }

 private:
  std::map<std::string, std::string> inputs_;
  std::vector<std::string> cases_;
};

// The settings one effect is run with: values a third of the way up each
// control's range, and for the texture family a texture that is not the
// default, so that every argument's place is checked.
struct EffectSettings {
  std::string effect;
  std::vector<int> controls;
  bool texture = false;
  int textureType = 1, scaling = 150, relief = 10, invert = 1, light = 3;
  std::string textureFile;  // with textureType 4

  std::string call() const {
    std::vector<std::string> words{"(plug-in-tessary-" + effect, "RUN-NONINTERACTIVE", "img", "d"};
    for (int value : controls) words.push_back(std::to_string(value));
    if (texture) {
      for (int value : {textureType, -1, scaling, relief, invert, light}) {
        words.push_back(value < 0 ? quoted(textureFile) : std::to_string(value));
      }
    }
    std::string text;
    for (const std::string& word : words) text.append(text.empty() ? "" : " ").append(word);
    return text.append(")");
  }

  std::vector<std::string> options() const {
    std::vector<std::string> out{"--fg", foregroundHex, "--bg", backgroundHex};
    for (std::size_t i = 0; i < controls.size(); ++i) {
      out.insert(out.end(), {"--s" + std::to_string(i + 1), std::to_string(controls[i])});
    }
    if (texture) {
      const char* builtIn[] = {"brick", "burlap", "canvas", "sandstone"};
      out.insert(out.end(), {"--texture", textureType < 4 ? builtIn[textureType] : textureFile, "--scaling",
                             std::to_string(scaling), "--relief", std::to_string(relief), "--light",
                             std::to_string(light)});
      if (invert) out.push_back("--invert");
    }
    return out;
  }
};

EffectSettings settingsOf(const std::string& name) {
  void* library = dlopen((pluginDirectory + "/lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << name;
  EffectSettings settings;
  settings.effect = name;
  if (library == nullptr) return settings;
  auto describe = reinterpret_cast<TessaryDescribeFunction>(dlsym(library, describeExport));
  const EffectConstants& constants = *describe();
  for (int i = 0; i < constants.sliderCount; ++i) {
    const SliderRange& range = constants.sliders[i];
    settings.controls.push_back(range.minimum + (range.maximum - range.minimum) / 3);
  }
  settings.texture = constants.hasTexture;
  dlclose(library);
  return settings;
}

// What `tessary apply` makes of `in` with `settings` and `extra` options.
Pixels tessaryResult(const std::string& in, const std::string& out, const EffectSettings& settings,
                     const std::vector<std::string>& extra = {}) {
  std::vector<std::string> arguments{tessary, "apply", settings.effect, in, out};
  for (const std::string& option : settings.options()) arguments.push_back(option);
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const CommandResult run = runCommand(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? readPng(out) : Pixels{};
}

Pixels channelsOf(const Pixels& image, int first, int count) {
  Pixels out(image.width, image.height, count);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < count; ++c) out.at(x, y, c) = image.at(x, y, first + c);
    }
  }
  return out;
}

// The photograph with an alpha channel that runs through every value, or
// as grey (the rounded mean of its channels), with or without alpha.
Pixels photographAs(int channels) {
  const Pixels rgb = readPng(photograph);
  Pixels out(rgb.width, rgb.height, channels);
  for (int y = 0; y < rgb.height; ++y) {
    for (int x = 0; x < rgb.width; ++x) {
      const auto mean = static_cast<std::uint8_t>((rgb.at(x, y, 0) + rgb.at(x, y, 1) + rgb.at(x, y, 2) + 1) / 3);
      const bool alpha = channels == 2 || channels == 4;
      for (int c = 0; c < channels - (alpha ? 1 : 0); ++c) out.at(x, y, c) = channels >= 3 ? rgb.at(x, y, c) : mean;
      if (alpha) out.at(x, y, channels - 1) = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
    }
  }
  return out;
}

// One GIMP session runs every case below; the tests then read its files.
class GimpBatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new ScratchDirectory;
    makeGimpProfile(scratch->path("profile"));
    BatchScript script;
    for (const std::string& name : allPlugins) {
      if (!fileExists(pluginDirectory + "/lib" + name + ".so")) continue;
      effects.push_back(settingsOf(name));
      script.add(photograph, file("whole-" + name), effects.back().call());
    }
    const std::string select = "(gimp-image-select-rectangle img CHANNEL-OP-REPLACE " + std::to_string(selectX) + " " +
                               std::to_string(selectY) + " " + std::to_string(selectW) + " " +
                               std::to_string(selectH) + ") ";
    for (const std::string& name : selectionEffects) {
      script.add(photograph, file("selected-" + name), select + settingsFor(name).call());
    }
    for (int channels : {1, 2, 4}) {
      const std::string in = file("photo" + std::to_string(channels));
      writePng(in, photographAs(channels));
      script.add(in, file("channels" + std::to_string(channels)), settingsFor(channelEffect).call());
    }
    // A TIFF texture of the user's.
    EffectSettings textured = settingsFor(textureEffect);
    textured.textureType = 4;
    textured.textureFile = textureFile;
    script.add(photograph, file("texture-file"), textured.call());
    // With last values and no run before: the effect's defaults, whatever the arguments say.
    script.add(photograph, file("last-values"), "(plug-in-tessary-dovrak RUN-WITH-LAST-VALS img d 1 1)");
    // Refusals, caught so that the script goes on; GIMP reports each.
    const std::string small = file("small");
    Pixels smallPicture(12, 12, 3);
    const Pixels rgb = readPng(photograph);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        for (int c = 0; c < 3; ++c) smallPicture.at(x, y, c) = rgb.at(100 + x, 100 + y, c);
      }
    }
    writePng(small, smallPicture);
    const std::string tooSmallCall = settingsFor("dovrak").call();
    script.add(small, file("small-caught"), "(catch #f " + tooSmallCall + ")");
    script.add(photograph, "",
               "(gimp-image-convert-indexed img CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 16 0 0 \"\") (catch #f " +
                   settingsFor("dovrak").call() + ")");
    script.add(photograph, file("out-of-range"), "(catch #f (plug-in-tessary-dovrak RUN-NONINTERACTIVE img d 25 8))");
    // Uncaught, the refusal ends the batch command with GIMP's error.
    BatchScript uncaught;
    uncaught.add(small, file("small-out"), tooSmallCall);
    const std::vector<std::string> commands{script.command(), uncaught.command()};
    session = new CommandResult(runGimp(scratch->path("profile"), commands));
  }

  static void TearDownTestSuite() {
    delete session;
    delete scratch;
  }

  static std::string file(const std::string& name) { return scratch->path(name + ".png"); }

  static EffectSettings settingsFor(const std::string& name) {
    for (const EffectSettings& settings : effects) {
      if (settings.effect == name) return settings;
    }
    return settingsOf(name);
  }

  static inline ScratchDirectory* scratch = nullptr;
  static inline CommandResult* session = nullptr;
  static inline std::vector<EffectSettings> effects;
  // A random-pattern effect, a textured one and one that holds its whole area.
  static inline const std::vector<std::string> selectionEffects{"vossin", "orvale", "pribel"};
  static inline const std::string channelEffect = "mirvel";
  static inline const std::string textureEffect = "welmor";
  static inline const std::string textureFile = std::string(FIXTURE_DIRECTORY) + "/texture/grey8_lzw_large.tif";
};

TEST_F(GimpBatch, EveryEffectGivesTheCommandLinesPixels) {
  ASSERT_EQ(effects.size(), allPlugins.size()) << "every effect library is built";
  for (const EffectSettings& settings : effects) {
    SCOPED_TRACE(settings.effect);
    ASSERT_TRUE(fileExists(file("whole-" + settings.effect))) << session->err;
    const Pixels fromGimp = readPng(file("whole-" + settings.effect));
    const Pixels fromCommand = tessaryResult(photograph, scratch->path("cli-" + settings.effect + ".png"), settings);
    EXPECT_EQ(fromGimp.channels, 3);
    EXPECT_TRUE(fromGimp == fromCommand);
    EXPECT_FALSE(fromGimp == readPng(photograph)) << "the effect changed the photograph";
  }
}

TEST_F(GimpBatch, ASelectionFiltersItsRectangleLikeTheRectOption) {
  const std::string rect = std::to_string(selectX) + "," + std::to_string(selectY) + "," + std::to_string(selectW) +
                           "," + std::to_string(selectH);
  const Pixels original = readPng(photograph);
  for (const std::string& name : selectionEffects) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fileExists(file("selected-" + name))) << session->err;
    const Pixels fromGimp = readPng(file("selected-" + name));
    EXPECT_TRUE(fromGimp == tessaryResult(photograph, scratch->path("cli-rect-" + name + ".png"), settingsFor(name),
                                          {"--rect", rect}));
    // Outside the rectangle nothing moved.
    int changedOutside = 0;
    for (int y = 0; y < original.height; ++y) {
      for (int x = 0; x < original.width; ++x) {
        const bool inside = x >= selectX && x < selectX + selectW && y >= selectY && y < selectY + selectH;
        for (int c = 0; c < 3 && !inside; ++c) changedOutside += fromGimp.at(x, y, c) != original.at(x, y, c);
      }
    }
    EXPECT_EQ(changedOutside, 0);
  }
}

TEST_F(GimpBatch, GreyGreyAlphaAndRgbaLayersKeepTheirChannelsAndAlpha) {
  for (int channels : {1, 2, 4}) {
    SCOPED_TRACE(channels);
    const std::string in = file("photo" + std::to_string(channels));
    ASSERT_TRUE(fileExists(file("channels" + std::to_string(channels)))) << session->err;
    const Pixels fromGimp = readPng(file("channels" + std::to_string(channels)));
    ASSERT_EQ(fromGimp.channels, channels);
    EXPECT_TRUE(fromGimp == tessaryResult(in, scratch->path("cli-channels.png"), settingsFor(channelEffect)));
    if (channels % 2 == 0) {
      EXPECT_TRUE(channelsOf(fromGimp, channels - 1, 1) == channelsOf(readPng(in), channels - 1, 1));
    }
  }
}

TEST_F(GimpBatch, ATiffTextureFileIsPassedOn) {
  ASSERT_TRUE(fileExists(file("texture-file"))) << session->err;
  EffectSettings textured = settingsFor(textureEffect);
  textured.textureType = 4;
  textured.textureFile = textureFile;
  const Pixels fromGimp = readPng(file("texture-file"));
  EXPECT_TRUE(fromGimp == tessaryResult(photograph, scratch->path("cli-texture.png"), textured));
  EXPECT_FALSE(fromGimp == readPng(file("whole-" + textureEffect))) << "the file's texture, not a built-in one";
}

TEST_F(GimpBatch, LastValuesBeforeAnyRunAreTheDefaults) {
  ASSERT_TRUE(fileExists(file("last-values"))) << session->err;
  EffectSettings defaults;
  defaults.effect = "dovrak";
  EXPECT_TRUE(readPng(file("last-values")) == tessaryResult(photograph, scratch->path("cli-defaults.png"), defaults));
}

TEST_F(GimpBatch, AnEffectsRefusalReachesGimpAsAnErrorAndLeavesTheImage) {
  EXPECT_NE(session->err.find("Procedure execution of plug-in-tessary-dovrak failed: " + messages.at(303)),
            std::string::npos)
      << session->err;
  EXPECT_FALSE(fileExists(file("small-out"))) << "the batch command stopped at the error";
  ASSERT_TRUE(fileExists(file("small-caught"))) << session->err;
  EXPECT_TRUE(readPng(file("small-caught")) == readPng(file("small")));
}

TEST_F(GimpBatch, IndexedImagesAndOutOfRangeValuesAreRefusedWithAReason) {
  EXPECT_NE(session->err.find("procedure 'plug-in-tessary-dovrak':\nTessary effects do not work on indexed images."),
            std::string::npos)
      << session->err;
  EXPECT_NE(session->err.find("Detail must lie between 1 and 24"), std::string::npos) << session->err;
  ASSERT_TRUE(fileExists(file("out-of-range"))) << session->err;
  EXPECT_TRUE(readPng(file("out-of-range")) == readPng(photograph));
}

// The dialog of an interactive run, on a virtual screen, pictured for people
// to look at: the window appears with its preview drawn.
TEST(GimpDialog, OpensWithItsPreviewUnderXvfb) {
  ScratchDirectory scratch;
  const std::string profile = scratch.path("profile");
  makeGimpProfile(profile);
  const std::string picture = pictures + "/gimp-dialog-orvale.png";
  std::remove(picture.c_str());
  const std::string script =
      "gimp-console-2.10 -i -d -f -b '(let* ((img (car (file-png-load 1 \"" + photograph + "\" \"" + photograph +
      "\"))) (d (car (gimp-image-get-active-drawable img)))) (plug-in-tessary-orvale RUN-INTERACTIVE img d 6 16 2 \"\" "
      "100 4 0 5))' -b '(gimp-quit 0)' & gimp=$!; " +
      windowPicture + " Orvale " + picture + " 300; status=$?; kill $gimp; wait $gimp; exit $status";
  const CommandResult run = runCommand({"timeout", "600", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", script},
                                       {"GIMP2_DIRECTORY=" + profile, "TESSARY_SETTINGS_DIR=" + scratch.path("settings")});
  ASSERT_EQ(run.status, 0) << run.err;
  const Pixels shown = readPng(picture);
  EXPECT_GT(shown.width, 200);
  EXPECT_GT(shown.height, 200);
  // Some of the photograph's colours are on screen, not a blank window.
  std::map<int, int> colours;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) colours[(shown.at(x, y, 0) << 16) | (shown.at(x, y, 1) << 8) | shown.at(x, y, 2)]++;
  }
  EXPECT_GT(colours.size(), 1000u);
}

}  // namespace
}  // namespace tessary::e2e
