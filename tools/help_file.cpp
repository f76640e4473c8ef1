#include "tools/help_file.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace helpfile {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put8(Bytes& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
void put16(Bytes& out, unsigned value) {
  put8(out, value & 0xFF);
  put8(out, (value >> 8) & 0xFF);
}
void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
void putText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
void putString(Bytes& out, const std::string& text) {
  putText(out, text);
  put8(out, 0);
}
void set32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// An internal file: a 9-byte header (reserved size including the header,
// used size, flags) and its contents.
Bytes internalFile(const Bytes& contents) {
  Bytes out;
  put32(out, static_cast<std::uint32_t>(contents.size() + 9));
  put32(out, static_cast<std::uint32_t>(contents.size()));
  put8(out, 4);
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

// A B+ tree of one leaf page holding `entries` already in key order.
Bytes singleLeafTree(unsigned flags, unsigned pageSize, const char* structure, const std::vector<Bytes>& entries) {
  Bytes page;
  for (const Bytes& entry : entries) page.insert(page.end(), entry.begin(), entry.end());
  if (page.size() + 8 > pageSize) throw std::runtime_error("index does not fit in one page");
  Bytes out;
  put16(out, 0x293B);
  put16(out, flags);
  put16(out, pageSize);
  std::string shape(structure);
  shape.resize(16, '\0');
  putText(out, shape);
  put16(out, 0);       // must be zero
  put16(out, 0);       // page splits
  put16(out, 0);       // root page
  put16(out, 0xFFFF);  // must be -1
  put16(out, 1);       // total pages
  put16(out, 1);       // levels
  put32(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<unsigned>(pageSize - 8 - page.size()));  // unused bytes
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, 0xFFFF);  // previous page
  put16(out, 0xFFFF);  // next page
  out.insert(out.end(), page.begin(), page.end());
  out.resize(out.size() + pageSize - 8 - page.size(), 0);
  return out;
}

// Variable-length integers of the topic records: the low bit of the first
// byte selects the long form.
void putCompressedLong(Bytes& out, std::int32_t value) {
  if (value >= -0x4000 && value < 0x4000) {
    put16(out, static_cast<unsigned>(value * 2 + 0x8000));
  } else {
    put32(out, static_cast<std::uint32_t>(value * 2 + 1) + 0x80000000u);
  }
}
void putCompressedUnsignedShort(Bytes& out, unsigned value) {
  if (value < 0x80) {
    put8(out, value * 2);
  } else {
    put16(out, value * 2 + 1);
  }
}
void putCompressedShort(Bytes& out, int value) {
  if (value >= -0x40 && value < 0x40) {
    put8(out, static_cast<unsigned>(value * 2 + 0x80));
  } else {
    put16(out, static_cast<unsigned>(value * 2 + 0x8001));
  }
}

// Fonts: one face, three descriptors in the order of Style.
Bytes fontFile() {
  Bytes out;
  constexpr unsigned kFaceLength = 20;
  put16(out, 1);                    // face names
  put16(out, 3);                    // descriptors
  put16(out, 8);                    // face names at
  put16(out, 8 + kFaceLength);      // descriptors at
  std::string face = "Arial";
  face.resize(kFaceLength, '\0');
  putText(out, face);
  struct Descriptor {
    unsigned flags, halfPoints;
  };
  for (Descriptor d : {Descriptor{1, 28}, Descriptor{1, 20}, Descriptor{0, 20}}) {
    put8(out, d.flags);       // 1 = bold
    put8(out, d.halfPoints);
    put8(out, 3);             // swiss family
    put16(out, 0);            // face 0
    put8(out, 0), put8(out, 0), put8(out, 0);           // black text
    put8(out, 255), put8(out, 255), put8(out, 255);     // on white
  }
  return out;
}

Bytes systemFile(const std::string& title) {
  Bytes out;
  put16(out, 0x036C);  // magic
  put16(out, 21);      // minor version: 3.1
  put16(out, 1);       // major version
  put32(out, 0);       // generation date: none, so builds are identical
  put16(out, 0);       // flags: topic blocks of 4 KB, uncompressed
  put16(out, 1);       // record: title
  put16(out, static_cast<unsigned>(title.size() + 1));
  putString(out, title);
  return out;
}

// The topic stream. Records follow each other in one stream of block data;
// the file cuts it into 4096-byte blocks, each opened by a 12-byte header.
// A record's position is its block times 0x4000 plus its offset in the block
// (the header included); a topic's offset is its block times 0x8000 plus the
// text characters of the block before it.
class TopicStream {
 public:
  static constexpr std::size_t kBlockSize = 4096;
  static constexpr std::size_t kBlockData = kBlockSize - 12;

  struct Record {
    std::size_t at;      // in the stream
    bool topicHeader;
  };

  std::uint32_t positionOf(std::size_t at) const {
    return static_cast<std::uint32_t>((at / kBlockData) * 0x4000 + at % kBlockData + 12);
  }

  // Appends a record; returns its index.
  std::size_t add(std::uint8_t type, const Bytes& linkData1, const Bytes& linkData2, unsigned textLength) {
    Record record{data_.size(), type == 2};
    std::size_t block = record.at / kBlockData;
    if (block != textBlock_) {
      textBlock_ = block;
      textInBlock_ = 0;
    }
    offsets_.push_back(static_cast<std::uint32_t>(block * 0x8000 + textInBlock_));
    textInBlock_ += textLength;
    put32(data_, static_cast<std::uint32_t>(21 + linkData1.size() + linkData2.size()));
    put32(data_, static_cast<std::uint32_t>(linkData2.size()));
    put32(data_, records_.empty() ? kNone : positionOf(records_.back().at));
    put32(data_, kNone);  // next record: patched by the next one
    put32(data_, static_cast<std::uint32_t>(21 + linkData1.size()));
    put8(data_, type);
    data_.insert(data_.end(), linkData1.begin(), linkData1.end());
    data_.insert(data_.end(), linkData2.begin(), linkData2.end());
    if (!records_.empty()) set32(data_, records_.back().at + 12, positionOf(record.at));
    records_.push_back(record);
    return records_.size() - 1;
  }

  std::uint32_t positionOfRecord(std::size_t index) const { return positionOf(records_[index].at); }
  std::uint32_t offsetOfRecord(std::size_t index) const { return offsets_[index]; }
  std::size_t streamOffsetOfRecord(std::size_t index) const { return records_[index].at; }
  Bytes& data() { return data_; }

  // The blocks, each with its header: the last record started before it,
  // the first record starting in it and the last topic header before its end.
  Bytes file() const {
    std::size_t blocks = (data_.size() + kBlockData - 1) / kBlockData;
    Bytes out;
    for (std::size_t block = 0; block < blocks; ++block) {
      std::size_t start = block * kBlockData, end = start + kBlockData;
      std::uint32_t lastBefore = kNone, firstIn = kNone, lastHeader = kNone;
      for (const Record& record : records_) {
        if (record.at < start) lastBefore = positionOf(record.at);
        if (record.at >= start && record.at < end && firstIn == kNone) firstIn = positionOf(record.at);
        if (record.topicHeader && record.at < end) lastHeader = positionOf(record.at);
      }
      put32(out, lastBefore);
      put32(out, firstIn);
      put32(out, lastHeader);
      std::size_t stop = std::min(end, data_.size());
      out.insert(out.end(), data_.begin() + static_cast<std::ptrdiff_t>(start),
                 data_.begin() + static_cast<std::ptrdiff_t>(stop));
      out.resize((block + 1) * kBlockSize, 0);  // the reader takes whole blocks
    }
    return out;
  }

 private:
  Bytes data_;
  std::vector<Record> records_;
  std::vector<std::uint32_t> offsets_;
  std::size_t textBlock_ = 0;
  unsigned textInBlock_ = 0;
};

// One paragraph: its font, its text, and the end of the paragraph.
std::size_t addParagraph(TopicStream& stream, const Paragraph& paragraph, unsigned id) {
  Bytes text;
  put8(text, 0);  // nothing before the font change
  putString(text, paragraph.text);
  put8(text, 0);  // nothing before the end
  Bytes format;
  putCompressedLong(format, static_cast<std::int32_t>(text.size()));
  putCompressedUnsignedShort(format, static_cast<unsigned>(text.size()));
  put8(format, 0);
  put8(format, 0x80);
  put16(format, id);
  put16(format, 0x0004);  // space after the paragraph
  putCompressedShort(format, paragraph.style == Style::body ? 12 : 8);
  put8(format, 0x80);     // font
  put16(format, static_cast<unsigned>(paragraph.style));
  put8(format, 0x82);     // end of paragraph
  put8(format, 0xFF);     // end of formats
  return stream.add(0x20, format, text, static_cast<unsigned>(text.size()));
}

}  // namespace

std::int32_t contextHash(const std::string& name) {
  std::uint32_t hash = 0;
  for (char c : name) {
    unsigned value = 0;
    if (c >= 'A' && c <= 'Z') value = static_cast<unsigned>(c - 'A' + 17);
    if (c >= 'a' && c <= 'z') value = static_cast<unsigned>(c - 'a' + 17);
    if (c >= '1' && c <= '9') value = static_cast<unsigned>(c - '0');
    if (c == '0') value = 10;
    if (c == '.') value = 12;
    if (c == '_') value = 13;
    if (value != 0) hash = hash * 43 + value;
  }
  return static_cast<std::int32_t>(hash);
}

std::vector<std::uint8_t> build(const std::string& title, const std::vector<Topic>& topics) {
  TopicStream stream;
  std::vector<std::size_t> headers;
  unsigned paragraphId = 0;
  for (std::size_t t = 0; t < topics.size(); ++t) {
    Bytes header;
    put32(header, 0);      // topic size: patched below
    put32(header, kNone);  // browse back: patched below
    put32(header, kNone);  // browse forward: patched below
    put32(header, static_cast<std::uint32_t>(t));
    put32(header, kNone);  // no non-scrolling region
    put32(header, kNone);  // scrolling region: patched below
    put32(header, kNone);  // next topic: patched below
    Bytes name;
    putString(name, topics[t].title);
    headers.push_back(stream.add(2, header, name, 0));
    for (const Paragraph& paragraph : topics[t].paragraphs) addParagraph(stream, paragraph, paragraphId++);
  }
  // Patch the links between topics now that every record has its place.
  Bytes& data = stream.data();
  for (std::size_t t = 0; t < topics.size(); ++t) {
    std::size_t at = stream.streamOffsetOfRecord(headers[t]);
    std::size_t end = t + 1 < topics.size() ? stream.streamOffsetOfRecord(headers[t + 1]) : data.size();
    set32(data, at + 21, static_cast<std::uint32_t>(end - at));
    if (t > 0) set32(data, at + 25, stream.offsetOfRecord(headers[t - 1]));
    if (t + 1 < topics.size()) set32(data, at + 29, stream.offsetOfRecord(headers[t + 1]));
    if (!topics[t].paragraphs.empty()) set32(data, at + 41, stream.positionOfRecord(headers[t] + 1));
    if (t + 1 < topics.size()) set32(data, at + 45, stream.positionOfRecord(headers[t + 1]));
  }

  std::vector<std::pair<std::int32_t, std::uint32_t>> contexts, map;
  for (std::size_t t = 0; t < topics.size(); ++t) {
    std::uint32_t offset = stream.offsetOfRecord(headers[t]);
    contexts.emplace_back(contextHash(topics[t].contextName), offset);
    for (std::int32_t number : topics[t].numbers) map.emplace_back(number, offset);
  }
  std::sort(contexts.begin(), contexts.end());
  for (std::size_t i = 1; i < contexts.size(); ++i) {
    if (contexts[i].first == contexts[i - 1].first) throw std::runtime_error("two context names share a hash");
  }
  std::vector<Bytes> contextEntries;
  for (const auto& [hash, offset] : contexts) {
    Bytes entry;
    put32(entry, static_cast<std::uint32_t>(hash));
    put32(entry, offset);
    contextEntries.push_back(entry);
  }
  Bytes mapFile;
  put16(mapFile, static_cast<unsigned>(map.size()));
  for (const auto& [number, offset] : map) {
    put32(mapFile, static_cast<std::uint32_t>(number));
    put32(mapFile, offset);
  }

  // Internal files in the directory's (byte-wise) name order.
  const std::pair<const char*, Bytes> files[] = {
      {"|CONTEXT", singleLeafTree(0x0002, 0x0800, "L4", contextEntries)},
      {"|CTXOMAP", mapFile},
      {"|FONT", fontFile()},
      {"|SYSTEM", systemFile(title)},
      {"|TOPIC", stream.file()},
  };
  Bytes out(16, 0);
  std::vector<Bytes> directory;
  for (const auto& [name, contents] : files) {
    Bytes entry;
    putString(entry, name);
    put32(entry, static_cast<std::uint32_t>(out.size()));
    directory.push_back(entry);
    Bytes file = internalFile(contents);
    out.insert(out.end(), file.begin(), file.end());
  }
  std::uint32_t directoryAt = static_cast<std::uint32_t>(out.size());
  Bytes directoryFile = internalFile(singleLeafTree(0x0402, 0x0400, "z4", directory));
  out.insert(out.end(), directoryFile.begin(), directoryFile.end());
  set32(out, 0, 0x00035F3F);
  set32(out, 4, directoryAt);
  set32(out, 8, kNone);  // no free blocks
  set32(out, 12, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace helpfile
