// The rows of an image too large to keep in memory: the rows used last stay
// in memory, the others wait in an unnamed temporary file, so a run can go
// back to any row it has stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary::cli {

class SpilledRows {
 public:
  // `memoryBytes` bounds the rows kept in memory (at least one is).
  SpilledRows(int height, std::size_t rowBytes, std::size_t memoryBytes);
  ~SpilledRows();
  SpilledRows(const SpilledRows&) = delete;
  SpilledRows& operator=(const SpilledRows&) = delete;

  bool stored(int y) const;
  // Row y as stored, in memory until the next call; null when the
  // temporary file cannot be read or written (failure() says why).
  const std::uint8_t* read(int y);
  // A row in memory to be filled whole as row y; null as for read.
  std::uint8_t* write(int y);
  const std::string& failure() const { return failure_; }

 private:
  struct Slot {
    int row = -1;
    bool changed = false;  // not yet in the file as it is
  };

  std::uint8_t* memoryOf(std::size_t slot) { return memory_.data() + slot * rowBytes_; }
  // Frees the slot of row y for it, saving what it held; false on failure.
  bool claimSlot(int y);
  bool openFile();
  bool fileFailure(const char* doing);

  std::size_t rowBytes_;
  std::vector<std::uint8_t> memory_;
  std::vector<Slot> slots_;        // row y lives in slot y % slots_.size()
  std::vector<bool> inFile_;
  int file_ = -1;
  std::string failure_;
};

// The folder temporary files go to: $TMPDIR, else /tmp.
std::string temporaryFolder();

}  // namespace tessary::cli
