/*
 * Keeps the rows of a large image in a fixed set of memory slots, with row y always in slot y %
 * slots. A changed row is spilled to a temporary file when another row claims its slot. read and
 * write both go through claimSlot, which writes the evicted row only if it was changed and then
 * marks it in inFile_, so read can bring it back with pread at offset y * rowBytes. The file is
 * opened on the first spill, and failures leave a message in failure_.
 */
#include "hosts/tessary/spilled_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tessary::cli {

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

SpilledRows::SpilledRows(int height, std::size_t rowBytes, std::size_t memoryBytes)
    : rowBytes_(rowBytes), inFile_(static_cast<std::size_t>(height), false) {
  // For example, 1048576 bytes of memory with 3000-byte rows gives 349 slots. The count is clamped
  // between one and the height.
  const std::size_t fit = rowBytes == 0 ? 1 : memoryBytes / rowBytes;
  const std::size_t slots = std::clamp<std::size_t>(fit, 1, std::max(height, 1));
  slots_.resize(slots);
  memory_.resize(slots * rowBytes);
}

SpilledRows::~SpilledRows() {
  if (file_ >= 0) close(file_);
}

// A row counts as stored when its slot holds it now or it was written to the file earlier.
bool SpilledRows::stored(int y) const { return slots_[y % slots_.size()].row == y || inFile_[y]; }

const std::uint8_t* SpilledRows::read(int y) {
  const std::size_t slot = y % slots_.size();
  if (slots_[slot].row == y) return memoryOf(slot);
  if (!inFile_[y] || !claimSlot(y)) return nullptr;
  const off_t at = static_cast<off_t>(y) * static_cast<off_t>(rowBytes_);
  // pread sets errno only on an error, so this value is what a short read reports.
  errno = EIO;  // what a short read reports
  if (pread(file_, memoryOf(slot), rowBytes_, at) != static_cast<ssize_t>(rowBytes_)) {
    // The slot was claimed for y but holds nothing valid, so it is marked empty.
    slots_[slot].row = -1;
    fileFailure("read");
    return nullptr;
  }
  return memoryOf(slot);
}

std::uint8_t* SpilledRows::write(int y) {
  const std::size_t slot = y % slots_.size();
  if (slots_[slot].row != y && !claimSlot(y)) return nullptr;
  // Marked changed at once because the caller fills it; the next claim of this slot writes it to
  // the file.
  slots_[slot].changed = true;
  return memoryOf(slot);
}

bool SpilledRows::claimSlot(int y) {
  const std::size_t index = y % slots_.size();
  Slot& slot = slots_[index];
  // An unchanged row is already in the file as it is, so no write is needed.
  if (slot.row >= 0 && slot.changed) {
    if (file_ < 0 && !openFile()) return false;
    const off_t at = static_cast<off_t>(slot.row) * static_cast<off_t>(rowBytes_);
    errno = ENOSPC;  // what a short write reports
    if (pwrite(file_, memoryOf(index), rowBytes_, at) != static_cast<ssize_t>(rowBytes_)) return fileFailure("write");
    inFile_[slot.row] = true;
  }
  slot.row = y;
  slot.changed = false;
  return true;
}

bool SpilledRows::openFile() {
  // Without a name the file is gone with the descriptor, however the run
  // ends; where the file system cannot make one so, the name goes at once.
  const std::string folder = temporaryFolder();
  file_ = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (file_ >= 0) return true;
  std::string path = folder + "/tessary-rows-XXXXXX";
  file_ = mkstemp(path.data());
  if (file_ < 0) return fileFailure("create");
  unlink(path.c_str());
  return true;
}

bool SpilledRows::fileFailure(const char* doing) {
  failure_ = std::string("cannot ") + doing + " a temporary file in " + temporaryFolder() + ": " + std::strerror(errno);
  return false;
}

}  // namespace tessary::cli
