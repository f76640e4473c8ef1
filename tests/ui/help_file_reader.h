// A small reader of the help engine's file format, enough to check the help
// files we ship: the internal files, the topics with their text, and which
// topic a context number or a context name opens.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessary::testkit {

struct HelpTopic {
  std::string title;
  std::vector<std::string> paragraphs;
  std::uint32_t offset = 0;  // the topic offset that contexts point at
};

struct HelpFileContents {
  std::string title;                              // of the system record
  std::map<std::string, std::uint32_t> files;     // internal files and their places
  std::vector<HelpTopic> topics;
  std::map<std::int32_t, std::uint32_t> numbers;  // context number -> topic offset
  std::map<std::int32_t, std::uint32_t> hashes;   // context name hash -> topic offset
  // The topic a context number opens, if any.
  const HelpTopic* topicOfNumber(std::int32_t number) const;
  const HelpTopic* topicOfName(const std::string& name) const;
};

// Reads a whole file; an error names the first thing that is wrong.
std::optional<HelpFileContents> readHelpFile(const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace tessary::testkit
