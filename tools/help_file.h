// Writes a help file in the platform help engine's format (version 3.1,
// uncompressed): the internal file system with its directory, the system
// record, the fonts, the topic stream, the context names and the map from
// context numbers to topics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace helpfile {

enum class Style { title, heading, body };

struct Paragraph {
  Style style;
  std::string text;  // plain 8-bit text
};

struct Topic {
  std::string title;
  std::string contextName;          // letters, digits, '_' and '.'
  std::vector<std::int32_t> numbers;  // context numbers that open this topic
  std::vector<Paragraph> paragraphs;
};

// The whole file, ready to be written; the first topic is the contents.
std::vector<std::uint8_t> build(const std::string& title, const std::vector<Topic>& topics);

// The engine's hash of a context name.
std::int32_t contextHash(const std::string& name);

}  // namespace helpfile
