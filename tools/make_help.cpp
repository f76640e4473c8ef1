// Writes the two help files, Tomex2.hlp and Tomex3.hlp: one topic per effect
// of the collection, opened by the effect number, and the Texture Controls
// topic 17. Names, labels, list entries, descriptions and ranges come from
// each plug-in's string table and constants; the rest from help_text.h.
//
//   make_help SOURCE_DIR OUTPUT_DIR
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/effect_table.h"
#include "tools/help_file.h"
#include "tools/help_text.h"
#include "ui/help.h"

namespace {

using helpfile::Paragraph;
using helpfile::Style;
using Strings = std::map<unsigned, std::string>;

// The string tables of an .rc file: lines of the form   NUMBER "TEXT".
Strings readStrings(const std::string& path) {
  std::ifstream in(path);
  // This and every later failure is thrown as std::runtime_error, which main reports before
  // returning 1.
  if (!in) throw std::runtime_error("cannot read " + path);
  Strings strings;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    // Only lines whose first non-blank character is a digit are string entries. The number runs up
    // to the opening quote, and std::stoul stops at any blanks before it.
    if (start == std::string::npos || line[start] < '0' || line[start] > '9') continue;
    std::size_t quote = line.find('"', start);
    if (quote == std::string::npos) continue;
    unsigned id = static_cast<unsigned>(std::stoul(line.substr(start, quote - start)));
    std::string text;
    // The text ends at the first single quote, and a doubled quote stands for one quote character.
    // Other escapes are kept as written, and without a closing quote the rest of the line is
    // taken.
    for (std::size_t i = quote + 1; i < line.size(); ++i) {
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          text += '"';
          ++i;
          continue;
        }
        break;
      }
      text += line[i];
    }
    // A later line with the same number replaces the earlier one.
    strings[id] = text;
  }
  return strings;
}

const std::string& stringOf(const Strings& strings, unsigned id, const std::string& where) {
  auto found = strings.find(id);
  if (found == strings.end()) throw std::runtime_error("string " + std::to_string(id) + " missing in " + where);
  return found->second;
}

// A list read from consecutive strings from 500 until the string "0".
std::vector<std::string> listOf(const Strings& strings, const std::string& where) {
  std::vector<std::string> entries;
  // Every number from 500 up to the terminating "0" must exist, or stringOf throws. If string 500
  // is itself "0", the list is empty.
  for (unsigned id = 500;; ++id) {
    const std::string& entry = stringOf(strings, id, where);
    if (entry == "0") return entries;
    entries.push_back(entry);
  }
}

std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  // For example, {"a", "b"} gives "a, b", and an empty list gives an empty string.
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i == 0 ? "" : ", ") + entries[i];
  return out;
}

const helptext::EffectText& textOf(const char* name) {
  for (const helptext::EffectText& text : helptext::kEffects) {
    if (std::string(text.name) == name) return text;
  }
  throw std::runtime_error(std::string("no help text for ") + name);
}

// Indexed by the texture's light position, 0 to 7. Value 0 is bottom, and each next value moves
// one step around, through left, top and right.
constexpr const char* kLightPositions[] = {"bottom", "bottom left", "left", "top left",
                                           "top", "top right", "right", "bottom right"};

helpfile::Topic effectTopic(const tessary::EffectConstants& constants, const std::string& sourceDir,
                            const std::vector<std::string>& textures) {
  const std::string rc = sourceDir + "/effects/" + constants.name + "/" + constants.name + ".rc";
  const Strings strings = readStrings(rc);
  const helptext::EffectText& text = textOf(constants.name);
  helpfile::Topic topic;
  // The plug-in's .rc file must hold strings 201 (title), 206 (description) and 202 onwards
  // (control labels). writeHelpFile also needs 205 (the contents line).
  topic.title = stringOf(strings, 201, rc);
  topic.contextName = constants.name;
  topic.numbers = {constants.effectNumber};
  auto add = [&](Style style, const std::string& line) { topic.paragraphs.push_back({style, line}); };
  add(Style::title, topic.title);
  add(Style::body, stringOf(strings, 206, rc));
  add(Style::heading, "Controls");
  if (constants.sliderCount == 0) add(Style::body, "The effect has no controls of its own.");
  for (int i = 0; i < constants.sliderCount; ++i) {
    const std::string& label = stringOf(strings, 202 + static_cast<unsigned>(i), rc);
    const tessary::SliderRange& range = constants.sliders[i];
    std::ostringstream line;
    // For an effect with a list, the second control is a choice rather than a range. Its default
    // value indexes the entries, so a default of 2 over A, B, C gives "it starts at C"; an index
    // past the end throws.
    if (constants.hasList && i == 1) {
      std::vector<std::string> entries = listOf(strings, rc);
      line << label << ": one of " << joined(entries) << "; it starts at " << entries.at(range.defaultValue)
           << ". " << text.controls[i];
    } else {
      // For example, label Size with range 1 to 10 and default 5 gives "Size (1 to 10, starting at
      // 5): " followed by the help text.
      line << label << " (" << range.minimum << " to " << range.maximum << ", starting at " << range.defaultValue
           << "): " << text.controls[i];
    }
    add(Style::body, line.str());
  }
  if (constants.hasTexture) {
    const tessary::TextureDefaults& t = constants.texture;
    std::ostringstream line;
    // The starting texture is named by indexing the list from texture.rc with the effect's default
    // type, so a type past the end throws.
    line << "Texture Controls...: the texture, its scaling, relief and inversion, and the side the light comes "
            "from (see the Texture Controls topic). They start at "
         << textures.at(t.type) << ", " << t.scaling << "%, relief " << t.relief << ", light from the "
         << kLightPositions[t.lightPosition] << ".";
    add(Style::body, line.str());
  }
  add(Style::heading, "Tips");
  add(Style::body, text.tips);
  if (constants.needsDistinctColours) add(Style::body, "The foreground and background colours must not be the same.");
  add(Style::body, "The selection must be at least " + std::to_string(constants.minimumSize) + " by " +
                       std::to_string(constants.minimumSize) + " pixels.");
  add(Style::body, helptext::kPreviewTip);
  return topic;
}

helpfile::Topic textureTopic(const std::vector<std::string>& textures) {
  helpfile::Topic topic;
  topic.title = "Texture Controls";
  topic.contextName = "texture_controls";
  // The context number comes from the ui constant, but the ranges in the paragraphs below are
  // fixed text and are not read from any constants.
  topic.numbers = {static_cast<std::int32_t>(tessary::ui::kTextureControlsHelpTopic)};
  auto add = [&](Style style, const std::string& line) { topic.paragraphs.push_back({style, line}); };
  add(Style::title, topic.title);
  add(Style::body, helptext::kTextureControlsSummary);
  add(Style::heading, "Controls");
  // The last texture entry is taken to be the one that loads a file of the user's own.
  add(Style::body, "Type: one of " + joined(textures) + ". " + textures.back() +
                       " asks for a TIFF image of your own, whose brightness becomes the height of the texture.");
  add(Style::body, "Scaling (%) (50 to 200): the size of the texture, in percent of its own size.");
  add(Style::body, "Relief (0 to 50): how deep the texture is embossed; 0 leaves it flat.");
  add(Style::body, "Invert Texture: swaps the raised and the sunken parts of the texture.");
  add(Style::body, "Light Position: the eight buttons in a ring stand for the sides the light can come from: "
                   "the top button lights from the top, the bottom button from the bottom, and so on.");
  add(Style::heading, "Tips");
  add(Style::body, "OK keeps the new texture settings; Cancel keeps the ones you had. The texture settings are "
                   "saved with named settings like the other controls.");
  return topic;
}

void writeHelpFile(int collection, const std::string& sourceDir, const std::string& outputDir) {
  const std::string textureRc = sourceDir + "/resources/texture.rc";
  // The texture names are read once per collection and shared by every effect topic and by the
  // Texture Controls topic.
  const std::vector<std::string> textures = listOf(readStrings(textureRc), textureRc);
  std::vector<const tessary::EffectConstants*> effects;
  for (const tessary::EffectConstants& constants : tessary::kEffectTable) {
    if (constants.collection == collection) effects.push_back(&constants);
  }
  // Sorting by effect number makes the topics and the contents lines follow that order, whatever
  // the order of the table.
  std::sort(effects.begin(), effects.end(),
            [](const auto* a, const auto* b) { return a->effectNumber < b->effectNumber; });

  const std::string title = "Tessary " + std::to_string(collection);
  helpfile::Topic contents;
  contents.title = title;
  contents.contextName = "contents";
  contents.paragraphs.push_back({Style::title, title});
  contents.paragraphs.push_back({Style::body, "The effects of this collection. Press Help in an effect's dialog to "
                                              "read about that effect."});
  std::vector<helpfile::Topic> topics;
  bool anyTexture = false;
  for (const tessary::EffectConstants* constants : effects) {
    topics.push_back(effectTopic(*constants, sourceDir, textures));
    const std::string rc = sourceDir + "/effects/" + constants->name + "/" + constants->name + ".rc";
    // Each effect's .rc file is read a second time here, for string 205, the short line shown in
    // the contents.
    contents.paragraphs.push_back({Style::body, topics.back().title + ": " + stringOf(readStrings(rc), 205, rc) + "."});
    anyTexture = anyTexture || constants->hasTexture;
  }
  // The Texture Controls topic goes after all the effects, and only when some effect of this
  // collection uses textures.
  if (anyTexture) topics.push_back(textureTopic(textures));
  // The contents topic goes first because build treats the first topic as the contents. It has no
  // context numbers of its own.
  topics.insert(topics.begin(), contents);

  const std::vector<std::uint8_t> bytes = helpfile::build(title, topics);
  const std::string path = outputDir + "/Tomex" + std::to_string(collection) + ".hlp";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked only after writing, which also catches a file that could not be opened.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_help SOURCE_DIR OUTPUT_DIR\n";
    return 2;
  }
  try {
    // Collections 2 and 3 are written in turn. An exception in the first leaves the second
    // unwritten, and one in the second leaves Tomex2.hlp already written.
    writeHelpFile(2, argv[1], argv[2]);
    writeHelpFile(3, argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_help: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
