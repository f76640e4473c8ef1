/*
 * Turns the bytes of a PE image into a PeFile without loading it. PeReader checks the MZ and PE
 * signatures, reads the section table, then walks the export directory and the three-level
 * resource tree, splitting string-table resources into numbered strings. Every read goes through
 * Reader, which answers 0 or empty for anything past the end and clears its ok flag instead of
 * stopping, so read checks ok once at the end. The section table must be read before the
 * directories, because their relative virtual addresses become file offsets through it.
 */
#include "tests/e2e/pe_file.h"

#include <vector>

namespace tessary::e2e {
namespace {

// Indices into the optional header's data directories; entry n is 8 bytes, its RVA first, so it
// sits at directories + 8n.
constexpr int exportDirectory = 0, resourceDirectory = 2;
// A numeric resource type as entries() names it: '#' followed by the id.
constexpr const char* stringTableType = "#6";

struct Section {
  std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// Little-endian reads that fail softly: a read past the end of the file
// marks the whole reading as bad and gives 0.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  // Once ok is false it stays false, while later reads that do fit still return real bytes.
  bool fits(std::uint64_t at, std::uint64_t size) {
    if (at + size <= bytes_.size()) return true;
    ok = false;
    return false;
  }
  std::uint32_t byte(std::uint64_t at) { return fits(at, 1) ? static_cast<std::uint8_t>(bytes_[at]) : 0; }
  std::uint32_t u16(std::uint64_t at) { return fits(at, 2) ? byte(at) | byte(at + 1) << 8 : 0; }
  // Little-endian: bytes 01 02 03 04 give 0x04030201.
  std::uint32_t u32(std::uint64_t at) { return fits(at, 4) ? u16(at) | u16(at + 2) << 16 : 0; }
  std::string text(std::uint64_t at, std::uint64_t size) { return fits(at, size) ? bytes_.substr(at, size) : ""; }
  // A counted UTF-16 string, kept as 8-bit text (every character we write is ASCII).
  std::string utf16(std::uint64_t at) {
    const std::uint32_t length = u16(at);
    std::string result;
    // The count is in UTF-16 units; the cast keeps only the low byte of each unit.
    for (std::uint32_t i = 0; i < length && fits(at + 2 + 2ull * i, 2); ++i) {
      result += static_cast<char>(u16(at + 2 + 2ull * i));
    }
    return result;
  }
  // A NUL-terminated name of at most 256 characters.
  std::string name(std::uint64_t at) {
    std::string result;
    for (; result.size() < 256 && fits(at, 1) && bytes_[at] != '\0'; ++at) result += bytes_[at];
    return result;
  }

  bool ok = true;

 private:
  const std::string& bytes_;
};

class PeReader {
 public:
  explicit PeReader(const std::string& bytes) : in_(bytes) {}

  std::optional<PeFile> read(std::string& error) {
    if (in_.text(0, 2) != "MZ") return fail(error, "no MZ header");
    // Offset 0x3C of the MZ header holds the file offset of the PE signature.
    const std::uint32_t pe = in_.u32(0x3C);
    if (in_.text(pe, 4) != std::string("PE\0\0", 4)) return fail(error, "no PE signature");
    file_.machine = static_cast<std::uint16_t>(in_.u16(pe + 4));
    const std::uint32_t sectionCount = in_.u16(pe + 6), optionalSize = in_.u16(pe + 20);
    const std::uint64_t optional = pe + 24;
    const std::uint32_t magic = in_.u16(optional);
    if (magic != 0x10B && magic != 0x20B) return fail(error, "unknown optional header");
    // The directories follow 96 bytes of PE32 (0x10B) or 112 bytes of PE32+ (0x20B) fields; the
    // directory count is the u32 just before them.
    const std::uint64_t directories = optional + (magic == 0x10B ? 96 : 112);
    const std::uint32_t directoryCount = in_.u32(directories - 4);
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
      // 40-byte section headers follow the optional header, whose size the file header gives; they
      // hold VirtualSize at 8, VirtualAddress at 12, SizeOfRawData at 16 and PointerToRawData at
      // 20.
      const std::uint64_t at = optional + optionalSize + 40ull * i;
      sections_.push_back({in_.u32(at + 12), in_.u32(at + 8), in_.u32(at + 20), in_.u32(at + 16)});
    }
    // A file may declare fewer directories than the one wanted; an absent one is skipped.
    if (directoryCount > exportDirectory) readExports(in_.u32(directories + 8 * exportDirectory));
    if (directoryCount > resourceDirectory) readResources(in_.u32(directories + 8 * resourceDirectory));
    if (!in_.ok) return fail(error, "an offset or count points outside the file");
    return file_;
  }

 private:
  static std::optional<PeFile> fail(std::string& error, const char* reason) {
    error = reason;
    return std::nullopt;
  }

  // The file offset of a relative virtual address, inside a section's raw data.
  std::uint64_t offsetOf(std::uint32_t rva) {
    for (const Section& section : sections_) {
      // Checked against the raw size, so the offset lands in file data: VA 0x1000 and raw offset
      // 0x400 map RVA 0x1010 to 0x410.
      if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) {
        return std::uint64_t{section.rawOffset} + (rva - section.virtualAddress);
      }
    }
    in_.ok = false;
    return 0;
  }

  void readExports(std::uint32_t rva) {
    if (rva == 0) return;
    const std::uint64_t at = offsetOf(rva);
    // Export directory fields: the module name's RVA at 12, the name count at 24 and the RVA of
    // the name-pointer array at 32.
    file_.moduleName = in_.name(offsetOf(in_.u32(at + 12)));
    const std::uint32_t nameCount = in_.u32(at + 24);
    const std::uint64_t names = offsetOf(in_.u32(at + 32));
    for (std::uint32_t i = 0; i < nameCount && in_.fits(names + 4ull * i, 4); ++i) {
      file_.exports.insert(in_.name(offsetOf(in_.u32(names + 4ull * i))));
    }
  }

  // A directory's entries: (name or id, offset of what it points to, is a directory).
  struct Entry {
    std::string name;
    int id;
    std::uint32_t target;
    bool directory;
  };
  std::vector<Entry> entries(std::uint32_t directory) {
    const std::uint64_t at = root_ + directory;
    // Named entries (count at 12) come before id entries (count at 14), 8 bytes each after the
    // 16-byte header.
    const std::uint32_t count = in_.u16(at + 12) + in_.u16(at + 14);
    std::vector<Entry> found;
    for (std::uint32_t i = 0; i < count && in_.fits(at + 16 + 8ull * i, 8); ++i) {
      const std::uint32_t name = in_.u32(at + 16 + 8ull * i), target = in_.u32(at + 20 + 8ull * i);
      // The high bit of the target marks a subdirectory; the rest is an offset from the resource
      // root.
      Entry entry{"", 0, target & 0x7FFFFFFF, (target & 0x80000000) != 0};
      if (name & 0x80000000) {
        entry.name = in_.utf16(root_ + (name & 0x7FFFFFFF));
      } else {
        entry.id = static_cast<int>(name & 0xFFFF);
        entry.name = std::to_string(entry.id).insert(0, 1, '#');
      }
      found.push_back(entry);
    }
    return found;
  }

  // Resources are a tree three levels deep: type, name, language.
  void readResources(std::uint32_t rva) {
    if (rva == 0) return;
    root_ = offsetOf(rva);
    for (const Entry& type : entries(0)) {
      if (!type.directory) continue;
      for (const Entry& name : entries(type.target)) {
        if (!name.directory) continue;
        const std::vector<Entry> languages = entries(name.target);
        // Only the first language is taken, and it must be a data leaf.
        if (languages.empty() || languages[0].directory) continue;
        const std::uint64_t data = root_ + languages[0].target;
        // Unlike offsets in the tree, the data entry's first field is an RVA, mapped through the
        // sections; its size follows at 4.
        const std::string bytes = in_.text(offsetOf(in_.u32(data)), in_.u32(data + 4));
        if (!name.name.starts_with("#")) {
          file_.namedResources[{type.name, name.name}] = bytes;
          continue;
        }
        // Numeric names are keyed by id; only string tables are also split into strings.
        file_.resources[{type.name, name.id}] = bytes;
        if (type.name == stringTableType) readStringBlock(name.id, bytes);
      }
    }
  }

  // Block n holds strings 16(n - 1) to 16(n - 1) + 15, each a counted UTF-16 string.
  void readStringBlock(int block, const std::string& bytes) {
    Reader reader(bytes);
    std::uint64_t at = 0;
    // Example: block 7, slot 3 becomes string 99.
    for (int i = 0; i < 16 && reader.fits(at, 2); ++i) {
      const std::string text = reader.utf16(at);
      if (!text.empty()) file_.strings[16 * (block - 1) + i] = text;
      // Advances past every slot, empty ones too, which take just their 2-byte count.
      at += 2 + 2ull * reader.u16(at);
    }
    // A block that runs short makes the whole reading fail.
    if (!reader.ok) in_.ok = false;
  }

  Reader in_;
  std::vector<Section> sections_;
  // File offset of the resource root; readResources sets it before entries() is called.
  std::uint64_t root_ = 0;
  PeFile file_;
};

}  // namespace

std::optional<PeFile> readPeFile(const std::string& bytes, std::string& error) { return PeReader(bytes).read(error); }

}  // namespace tessary::e2e
