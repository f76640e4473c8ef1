// The shipped help files, read back by a reader of the format: every effect's
// topic opens by its effect number and names its controls with their ranges.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ui/help_file_reader.h"

namespace tessary {
namespace {

using testkit::HelpFileContents;

// A missing or unreadable file gives empty bytes, which readHelpFile rejects; the failure is
// recorded and an empty HelpFileContents is returned so later checks fail without a crash.
HelpFileContents load(const std::string& name) {
  std::ifstream in(std::string(TESSARY_HELP_DIR) + "/" + name, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto contents = testkit::readHelpFile(bytes, error);
  EXPECT_TRUE(contents.has_value()) << name << ": " << error;
  return contents.value_or(HelpFileContents{});
}

// Matches within a single paragraph only; text split over two paragraphs is not found.
bool mentions(const testkit::HelpTopic& topic, const std::string& text) {
  for (const std::string& paragraph : topic.paragraphs) {
    if (paragraph.find(text) != std::string::npos) return true;
  }
  return false;
}

// One effect: the help file holding it, its context number, the name whose hash must open the same
// topic, and the topic's title.
struct EffectHelp {
  const char* file;
  int number;
  const char* name;
  const char* title;
  std::vector<std::string> controls;  // how each control is introduced
};

// Every control text gives the slider's range and start, or the choices of a list; the Texture
// Controls entries end in ": " since their ranges are in topic 17.
const EffectHelp kEffects[] = {
    {"Tomex2.hlp", 1, "mirvel", "Mirvel", {"Edge Width (1 to 14, starting at 2)", "Edge Brightness (0 to 50, starting at 38)", "Smoothness (1 to 15, starting at 5)"}},
    {"Tomex2.hlp", 2, "zarrow", "Zarrow", {"Direction Balance (0 to 100, starting at 50)", "Stroke Length (3 to 50, starting at 15)", "Sharpness (0 to 10, starting at 3)"}},
    {"Tomex2.hlp", 3, "ostrum", "Ostrum", {"Detail (1 to 15, starting at 13)", "Light Position: one of Bottom, Bot. Left, Left, Top Left, Top, Top Right, Right, Bot. Right; it starts at Bottom", "Smoothness (1 to 15, starting at 3)"}},
    {"Tomex2.hlp", 4, "lumtar", "Lumtar", {"Pencil Width (1 to 24, starting at 4)", "Stroke Pressure (0 to 15, starting at 8)", "Paper Brightness (0 to 50, starting at 25)"}},
    {"Tomex2.hlp", 5, "yorrin", "Yorrin", {"Graininess (0 to 10, starting at 6)", "Glow Amount (0 to 20, starting at 10)", "Clear Amount (0 to 20, starting at 15)"}},
    {"Tomex2.hlp", 6, "nimbrel", "Nimbrel", {"Edge Width (1 to 14, starting at 2)", "Edge Brightness (0 to 20, starting at 6)", "Smoothness (1 to 15, starting at 5)"}},
    {"Tomex2.hlp", 7, "vossin", "Vossin", {"Graininess (0 to 100, starting at 40)", "Grain Type: one of Regular, Soft, Sprinkles, Clumped, Contrasty, Enlarged, Stippled, Horizontal, Vertical, Speckle; it starts at Regular", "Contrast (0 to 100, starting at 50)"}},
    {"Tomex2.hlp", 8, "tindle", "Tindle", {"Image Balance (0 to 50, starting at 25)", "Graininess (0 to 20, starting at 10)", "Relief (0 to 25, starting at 11)"}},
    {"Tomex2.hlp", 9, "bramil", "Bramil", {"Stroke Size (1 to 50, starting at 25)", "Stroke Detail (1 to 3, starting at 3)", "Softness (0 to 10, starting at 0)"}},
    {"Tomex2.hlp", 10, "quorn", "Quorn", {"Square Size (0 to 10, starting at 4)", "Relief (0 to 25, starting at 8)"}},
    {"Tomex2.hlp", 11, "dovrak", "Dovrak", {"Detail (1 to 24, starting at 7)", "Darkness (1 to 50, starting at 8)"}},
    {"Tomex2.hlp", 12, "kesmid", "Kesmid", {"Stroke Length (0 to 40, starting at 6)", "Stroke Detail (1 to 20, starting at 4)", "Texture Controls...: "}},
    {"Tomex2.hlp", 13, "fennow", "Fennow", {"Stroke Length (0 to 20, starting at 12)", "Stroke Direction: one of Right Diag., Horizontal, Left Diag., Vertical; it starts at Right Diag.", "Spray Radius (0 to 25, starting at 7)"}},
    {"Tomex2.hlp", 14, "pewlin", "Pewlin", {"Light/Dark Balance (0 to 50, starting at 25)", "Smoothness (1 to 50, starting at 5)"}},
    {"Tomex2.hlp", 15, "welmor", "Welmor", {"Texture Controls...: "}},
    {"Tomex2.hlp", 16, "orvale", "Orvale", {"Brush Size (0 to 40, starting at 6)", "Texture Coverage (0 to 40, starting at 16)", "Texture Controls...: "}},
    {"Tomex3.hlp", 3, "dranth", "Dranth", {"Foreground Level (1 to 15, starting at 11)", "Background Level (1 to 15, starting at 7)", "Texture Controls...: "}},
    {"Tomex3.hlp", 5, "hesket", "Hesket", {"Stroke Length (3 to 50, starting at 9)", "Sharpness (0 to 20, starting at 6)", "Strength (1 to 3, starting at 1)"}},
    {"Tomex3.hlp", 6, "pribel", "Pribel", {"No. of Levels (2 to 8, starting at 4)", "Edge Simplicity (0 to 10, starting at 4)", "Edge Fidelity (1 to 3, starting at 2)"}},
};

// Each effect's number must open a topic with its title as both title and first paragraph, its
// name must open the very same topic, and the topic must introduce each control and contain a Tips
// part.
TEST(HelpFiles, EveryEffectNumberOpensItsTopicWithItsControls) {
  for (const char* file : {"Tomex2.hlp", "Tomex3.hlp"}) {
    HelpFileContents contents = load(file);
    int effects = 0;
    for (const EffectHelp& effect : kEffects) {
      if (std::string(effect.file) != file) continue;
      ++effects;
      const testkit::HelpTopic* topic = contents.topicOfNumber(effect.number);
      ASSERT_NE(topic, nullptr) << file << " " << effect.number;
      EXPECT_EQ(topic->title, effect.title) << file << " " << effect.number;
      // Compares pointers, so the name must reach the same topic object, not merely one of equal
      // text.
      EXPECT_EQ(contents.topicOfName(effect.name), topic) << effect.name;
      EXPECT_EQ(topic->paragraphs.front(), effect.title);
      for (const std::string& control : effect.controls) EXPECT_TRUE(mentions(*topic, control)) << effect.name << ": " << control;
      EXPECT_TRUE(mentions(*topic, "Tips"));
    }
    // The effects and the texture controls are all the numbers there are.
    EXPECT_EQ(contents.numbers.size(), static_cast<std::size_t>(effects + 1)) << file;
  }
}

// Both files must carry the Texture Controls topic under number 17, with the texture list, ranges
// and options.
TEST(HelpFiles, TopicSeventeenIsTheTextureControlsInBothFiles) {
  for (const char* file : {"Tomex2.hlp", "Tomex3.hlp"}) {
    HelpFileContents contents = load(file);
    const testkit::HelpTopic* topic = contents.topicOfNumber(17);
    ASSERT_NE(topic, nullptr) << file;
    EXPECT_EQ(topic->title, "Texture Controls");
    for (const char* text : {"Brick, Burlap, Canvas, Sandstone, TIFF File...", "Scaling (%) (50 to 200)",
                             "Relief (0 to 50)", "Invert Texture", "Light Position"}) {
      EXPECT_TRUE(mentions(*topic, text)) << file << ": " << text;
    }
  }
}

// Each file's system title names its collection, and its first topic has that title.
TEST(HelpFiles, NameTheirCollectionAndOpenOnTheContents) {
  HelpFileContents two = load("Tomex2.hlp"), three = load("Tomex3.hlp");
  EXPECT_EQ(two.title, "Tessary 2");
  EXPECT_EQ(three.title, "Tessary 3");
  ASSERT_FALSE(two.topics.empty());
  EXPECT_EQ(two.topics.front().title, "Tessary 2");
  EXPECT_EQ(two.topics.size(), 18u);   // contents, sixteen effects, texture controls
  EXPECT_EQ(three.topics.size(), 5u);  // contents, three effects, texture controls
  EXPECT_EQ(three.topicOfNumber(11), nullptr);  // dovrak is not in collection 3
  // An effect's topic says what it does in the effect's own words (its string 206).
  const testkit::HelpTopic* dovrak = two.topicOfNumber(11);
  ASSERT_NE(dovrak, nullptr);
  // Both sentences must appear inside single paragraphs of the topic.
  EXPECT_TRUE(mentions(*dovrak, "Turns the picture into a two-tone toner print."));
  EXPECT_TRUE(mentions(*dovrak, "The foreground and background colours must not be the same."));
}

}  // namespace
}  // namespace tessary
