// Turns the string tables and file resources of a preprocessed .rc file into
// the C++ tables of a native plug-in library, so that both builds read the
// same strings from the same source.
//
//   rctable OUTPUT.cpp INPUT.i [--raw TYPE]... [-I DIR]...
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
  enum Kind { word, text, punct } kind;
  std::string value;
};

std::vector<Token> tokenize(const std::string& source) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < source.size()) {
    char c = source[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i < source.size() && source[i] != '\n') ++i;
    } else if (c == '"') {
      std::string value;
      ++i;
      while (i < source.size()) {
        char d = source[i++];
        if (d == '"') {
          if (i < source.size() && source[i] == '"') {
            value += '"';
            ++i;
            continue;
          }
          break;
        }
        if (d == '\\' && i < source.size()) {
          char e = source[i++];
          switch (e) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case 'a': value += '\a'; break;
            case '0': value += '\0'; break;
            default: value += e; break;
          }
          continue;
        }
        value += d;
      }
      tokens.push_back({Token::text, value});
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t start = i;
      while (i < source.size() && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_')) ++i;
      tokens.push_back({Token::word, source.substr(start, i - start)});
    } else {
      tokens.push_back({Token::punct, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

bool isNumber(const Token& token) {
  return token.kind == Token::word && !token.value.empty() &&
         token.value.find_first_not_of("0123456789") == std::string::npos;
}

bool opens(const Token& token) { return token.value == "BEGIN" || token.value == "{"; }
bool closes(const Token& token) { return token.value == "END" || token.value == "}"; }

std::string cLiteral(const std::string& value) {
  std::string out = "\"";
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool readFile(const std::string& name, const std::vector<std::string>& dirs, std::string& content) {
  for (const std::string& dir : dirs) {
    std::ifstream in(dir.empty() ? name : dir + "/" + name, std::ios::binary);
    if (!in) continue;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: rctable OUTPUT.cpp INPUT.i [--raw TYPE]... [-I DIR]...\n";
    return 2;
  }
  std::vector<std::string> rawTypes;
  std::vector<std::string> dirs{""};
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    (flag == "--raw" ? rawTypes : dirs).push_back(argv[i + 1]);
  }
  std::string source;
  if (!readFile(argv[2], {""}, source)) {
    std::cerr << "rctable: cannot read " << argv[2] << "\n";
    return 1;
  }

  std::vector<std::pair<unsigned, std::string>> strings;
  struct Raw {
    std::string type;
    unsigned id;
    std::string bytes;
  };
  std::vector<Raw> raws;
  std::vector<Token> tokens = tokenize(source);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Token::word && tokens[i].value == "STRINGTABLE") {
      while (i < tokens.size() && !opens(tokens[i])) ++i;
      for (++i; i < tokens.size() && !closes(tokens[i]); ++i) {
        if (!isNumber(tokens[i])) continue;
        unsigned id = static_cast<unsigned>(std::stoul(tokens[i].value));
        if (i + 1 < tokens.size() && tokens[i + 1].value == ",") ++i;
        if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::text) strings.emplace_back(id, tokens[++i].value);
      }
      continue;
    }
    if (isNumber(tokens[i]) && i + 2 < tokens.size() && tokens[i + 1].kind == Token::word &&
        tokens[i + 2].kind == Token::text) {
      for (const std::string& type : rawTypes) {
        if (tokens[i + 1].value != type) continue;
        Raw raw{type, static_cast<unsigned>(std::stoul(tokens[i].value)), {}};
        if (!readFile(tokens[i + 2].value, dirs, raw.bytes)) {
          std::cerr << "rctable: cannot read resource file " << tokens[i + 2].value << "\n";
          return 1;
        }
        raws.push_back(raw);
      }
    }
  }

  std::ofstream out(argv[1]);
  out << "// Generated by rctable from " << argv[2] << "; do not edit.\n"
      << "#include \"platform/posix/module_resources.h\"\n\n"
      << "namespace tessary::platform {\n\n"
      << "extern const ModuleString moduleStrings[] = {\n";
  for (const auto& [id, text] : strings) out << "    {" << id << ", " << cLiteral(text) << "},\n";
  if (strings.empty()) out << "    {0, \"\"},\n";
  out << "};\nextern const unsigned moduleStringCount = " << strings.size() << ";\n\n";
  for (std::size_t r = 0; r < raws.size(); ++r) {
    out << "static const std::uint8_t resource" << r << "[] = {";
    for (std::size_t b = 0; b < raws[r].bytes.size(); ++b) {
      out << (b % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(static_cast<unsigned char>(raws[r].bytes[b])) << ",";
    }
    out << "\n};\n";
  }
  out << "extern const ModuleResource moduleResources[] = {\n";
  for (std::size_t r = 0; r < raws.size(); ++r) {
    out << "    {" << cLiteral(raws[r].type) << ", " << raws[r].id << ", resource" << r << ", "
        << raws[r].bytes.size() << "},\n";
  }
  if (raws.empty()) out << "    {\"\", 0, nullptr, 0},\n";
  out << "};\nextern const unsigned moduleResourceCount = " << raws.size() << ";\n\n"
      << "}  // namespace tessary::platform\n";
  return out ? 0 : 1;
}
