/*
 * Parses a help file held in a byte vector into HelpFileContents: the directory of internal files,
 * the system title, the topics with their paragraphs, and the context-number and context-hash
 * tables. Reader wraps one byte range with bounds-checked little-endian reads that return 0 and
 * latch a failure flag rather than throw, so a parsing step can read freely and check ok() once
 * afterwards. readTree walks the leaf pages of a B+ tree and hands each entry to a callback that
 * returns the next cursor. readHelpFile reads the header, the directory, |SYSTEM, the |TOPIC
 * stream with its block headers removed, then |CTXOMAP and |CONTEXT, in that order.
 */
#include "tests/ui/help_file_reader.h"

#include <algorithm>
#include <cctype>

namespace tessary::testkit {
namespace {

// Bounds-checked little-endian reads over one byte range.
class Reader {
 public:
  // Offsets passed to the read methods are relative to `begin`; the Reader keeps a reference to
  // `bytes`, so the vector must outlive it.
  Reader(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end)
      : bytes_(bytes), begin_(begin), end_(end) {}
  // The second comparison catches a sum that wraps around size_t, which would otherwise pass the
  // first test.
  bool has(std::size_t at, std::size_t count) const { return begin_ + at + count <= end_ && begin_ + at + count >= begin_; }
  // An out-of-range read yields 0 and clears ok_; later reads still run, so callers must check
  // ok() before trusting any value.
  std::uint32_t u8(std::size_t at) const { return has(at, 1) ? bytes_[begin_ + at] : fail(); }
  std::uint32_t u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
  // Bytes 01 02 03 04 at `at` give 0x04030201.
  std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
  // Stops at a NUL; if the range ends first, the failed read returns 0, which also ends the loop
  // and leaves ok() false.
  std::string string(std::size_t at) const {
    std::string out;
    while (u8(at) != 0) out += static_cast<char>(u8(at++));
    return out;
  }
  bool ok() const { return ok_; }

 private:
  // Is const so the const readers can call it; ok_ is mutable for this.
  std::uint32_t fail() const {
    ok_ = false;
    return 0;
  }
  const std::vector<std::uint8_t>& bytes_;
  std::size_t begin_, end_;
  mutable bool ok_ = true;
};

// Letters in either case map to 17 to 42, '0' to 10, '1' to '9' to 1 to 9, '.' to 12, '_' to 13;
// any other character is skipped. "AB" gives 17, then 17 * 43 + 18 = 749. Unsigned arithmetic lets
// the product wrap modulo 2^32 without signed overflow.
std::int32_t nameHash(const std::string& name) {
  std::int32_t hash = 0;
  for (char c : name) {
    int value = std::isalpha(static_cast<unsigned char>(c)) ? std::toupper(c) - 'A' + 17
                : c == '0'                                  ? 10
                : c >= '1' && c <= '9'                      ? c - '0'
                : c == '.'                                  ? 12
                : c == '_'                                  ? 13
                                                            : 0;
    if (value != 0) hash = static_cast<std::int32_t>(static_cast<std::uint32_t>(hash) * 43u + static_cast<std::uint32_t>(value));
  }
  return hash;
}

// Leaf entries of a B+ tree starting at `at` (after the internal file header):
// descends the first page of each level, then follows the leaves.
template <typename Entry>
bool readTree(const Reader& file, std::size_t at, Entry entry) {
  // Any other value at the tree header makes the whole tree unreadable.
  if (file.u16(at) != 0x293B) return false;
  std::size_t pageSize = file.u16(at + 4);
  std::size_t page = file.u16(at + 26), levels = file.u16(at + 32);
  // Pages follow a 38-byte tree header, each `pageSize` bytes long and numbered from 0.
  std::size_t pages = at + 38;
  // On each index level, the first child pointer at offset 4 of the page is followed, reaching the
  // leftmost leaf.
  for (; levels > 1; --levels) page = file.u16(pages + page * pageSize + 4);
  // 0xFFFF marks the end of the leaf chain; a failed read stops the walk as well.
  while (page != 0xFFFF && file.ok()) {
    // A leaf keeps its entry count at offset 2 and its entries from offset 8; offset 6 holds the
    // next leaf.
    std::size_t start = pages + page * pageSize, count = file.u16(start + 2), cursor = start + 8;
    for (std::size_t i = 0; i < count && file.ok(); ++i) cursor = entry(cursor);
    page = file.u16(start + 6);
  }
  return file.ok();
}

}  // namespace

// Searches the topics in order and returns the first whose offset matches; null when the number is
// unknown or no topic starts at its offset.
const HelpTopic* HelpFileContents::topicOfNumber(std::int32_t number) const {
  auto found = numbers.find(number);
  if (found == numbers.end()) return nullptr;
  for (const HelpTopic& topic : topics) {
    if (topic.offset == found->second) return &topic;
  }
  return nullptr;
}

// Lookup goes by hash, so names differing only in letter case, or colliding in the hash, open the
// same topic.
const HelpTopic* HelpFileContents::topicOfName(const std::string& name) const {
  auto found = hashes.find(nameHash(name));
  if (found == hashes.end()) return nullptr;
  for (const HelpTopic& topic : topics) {
    if (topic.offset == found->second) return &topic;
  }
  return nullptr;
}

std::optional<HelpFileContents> readHelpFile(const std::vector<std::uint8_t>& bytes, std::string& error) {
  Reader whole(bytes, 0, bytes.size());
  // The comma operator sets `error` and then returns nullopt; the same pattern ends every failure
  // below.
  if (whole.u32(0) != 0x00035F3F) return error = "not a help file", std::nullopt;
  if (whole.u32(12) != bytes.size()) return error = "file size differs from the header", std::nullopt;
  HelpFileContents contents;

  // Each internal file: its contents lie after a 9-byte header.
  auto internal = [&](std::size_t at) {
    // Header fields: bytes reserved for the internal file, then bytes used.
    Reader header(bytes, at, bytes.size());
    std::size_t reserved = header.u32(0), used = header.u32(4);
    // A Reader over 0 to 0 fails on every read, so a damaged internal file shows up later as !ok()
    // rather than here.
    if (!header.ok() || used + 9 > reserved || at + reserved > bytes.size()) return Reader(bytes, 0, 0);
    return Reader(bytes, at + 9, at + 9 + used);
  };
  // The directory's place is the header field at offset 4.
  Reader directory = internal(whole.u32(4));
  if (!readTree(directory, 0, [&](std::size_t at) {
        std::string name = directory.string(at);
        // Each directory entry is a NUL-terminated name followed by a 4-byte file offset, hence
        // the name length + 5 to the next entry.
        contents.files[name] = directory.u32(at + name.size() + 1);
        return at + name.size() + 5;
      }))
    return error = "bad directory", std::nullopt;
  // All five are needed by the steps below.
  for (const char* name : {"|SYSTEM", "|TOPIC", "|FONT", "|CONTEXT", "|CTXOMAP"}) {
    if (!contents.files.count(name)) return error = std::string("no ") + name, std::nullopt;
  }

  Reader system = internal(contents.files["|SYSTEM"]);
  if (system.u16(0) != 0x036C || system.u16(4) != 1 || system.u16(2) != 21 || system.u16(10) != 0)
    return error = "not an uncompressed 3.1 file", std::nullopt;
  // System records are a 2-byte type, a 2-byte data size and the data; the loop ends when fewer
  // than 4 bytes remain, and type 1 supplies the title.
  for (std::size_t at = 12; system.has(at, 4); at += 4 + system.u16(at + 2)) {
    if (system.u16(at) == 1) contents.title = system.string(at + 4);
  }

  // The topic stream without the 12-byte headers of its 4 KB blocks.
  std::size_t topicAt = contents.files["|TOPIC"] + 9, topicSize = internal(topicAt - 9).ok() ? whole.u32(topicAt - 5) : 0;
  std::vector<std::uint8_t> stream;
  // With topicSize 5000, block 0 adds bytes 12 to 4096 and block 1 bytes 4108 to 5000, both
  // relative to topicAt.
  for (std::size_t block = 0; block * 4096 < topicSize; ++block) {
    std::size_t from = topicAt + block * 4096 + 12, to = std::min(topicAt + (block + 1) * 4096, topicAt + topicSize);
    if (from < to) stream.insert(stream.end(), bytes.begin() + from, bytes.begin() + to);
  }
  Reader topics(stream, 0, stream.size());
  // topicSize is the `used` field of the |TOPIC header; the record chain begins at position 0x0C.
  std::uint32_t position = 0x0C, textInBlock = 0, lastBlock = 0;
  // The guard caps the walk at 100000 records, so a chain that loops back on itself still ends.
  for (int guard = 0; position != 0xFFFFFFFF && guard < 100000; ++guard) {
    std::uint32_t block = (position - 12) >> 14;
    // A position counts 12 bytes of header and then 14 bits of offset per block; with headers
    // removed, each block is 4084 bytes of stream. Position 0x4010 gives 0x4004: block 1, offset
    // 4, stream index 4088.
    std::size_t at = block * 4084 + ((position - 12) & 0x3FFF);
    // Character counts start over in each new block.
    if (block != lastBlock) textInBlock = 0, lastBlock = block;
    std::uint32_t size = topics.u32(at), textSize = topics.u32(at + 4), formatEnd = topics.u32(at + 16);
    std::uint8_t type = static_cast<std::uint8_t>(topics.u8(at + 20));
    // The text must fill the record after its format part exactly.
    if (!topics.ok() || formatEnd + textSize != size) return error = "bad topic record", std::nullopt;
    if (type == 0x02) {
      std::string title(stream.begin() + at + formatEnd, stream.begin() + at + formatEnd + textSize);
      // Keeps only the part before the first NUL.
      title = title.c_str();
      // Topic offsets count 0x8000 per block plus the characters seen so far in that block.
      contents.topics.push_back({title, {}, block * 0x8000 + textInBlock});
    } else if (type == 0x20) {
      if (contents.topics.empty()) return error = "text before the first topic", std::nullopt;
      // The paragraph's characters: its text strings, separated by NULs.
      std::string text;
      for (std::size_t i = 0; i < textSize; ++i) {
        char c = static_cast<char>(stream[at + formatEnd + i]);
        // NULs separate the text strings and are dropped, so the strings run together.
        if (c != '\0') text += c;
      }
      contents.topics.back().paragraphs.push_back(text);
      // The characters this record adds to the topic offsets (second field).
      std::size_t field = at + 21;
      // The first field takes 4 bytes when its low bit is set, otherwise 2.
      field += (topics.u8(field) & 1) ? 4 : 2;
      // The second field is 16 bits or 8 bits by the same low-bit rule, and half its value is the
      // character count; a single byte 0x0A adds 5.
      textInBlock += (topics.u8(field) & 1) ? topics.u16(field) / 2 : topics.u8(field) / 2;
    } else {
      return error = "unknown record type", std::nullopt;
    }
    // The next record's position; 0xFFFFFFFF ends the loop.
    position = topics.u32(at + 12);
  }

  Reader map = internal(contents.files["|CTXOMAP"]);
  // A 2-byte count, then 8-byte entries of context number and topic offset.
  for (std::size_t i = 0; i < map.u16(0); ++i) {
    contents.numbers[static_cast<std::int32_t>(map.u32(2 + 8 * i))] = map.u32(6 + 8 * i);
  }
  Reader context = internal(contents.files["|CONTEXT"]);
  if (!map.ok() || !readTree(context, 0, [&](std::size_t at) {
        // Each leaf entry is a 4-byte name hash followed by a 4-byte topic offset.
        contents.hashes[static_cast<std::int32_t>(context.u32(at))] = context.u32(at + 4);
        return at + 8;
      }))
    return error = "bad context map", std::nullopt;
  return contents;
}

}  // namespace tessary::testkit
