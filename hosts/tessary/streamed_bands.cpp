#include "hosts/tessary/streamed_bands.h"

#include <algorithm>
#include <cstring>

#include "hosts/tessary/colour_planes.h"

namespace tessary::cli {
namespace {

// Rows the writer may ask for ahead of the one it needs first.
constexpr int writerLead = 32;

// Rows each ring holds: the bands running at once with the rows around
// them, and the writer's lead. Fresh memory costs a page fault on first
// touch, so the rings hold no more.
int ringRowsFor(const std::vector<host::Band>& bands, int threads) {
  int bandRows = 0, runRows = 0;
  for (const host::Band& band : bands) {
    bandRows = std::max(bandRows, band.bottom - band.top);
    runRows = std::max(runRows, band.runBottom - band.runTop);
  }
  return (threads - 1) * bandRows + runRows + writerLead;
}

// What each ring aims to keep within: wide pictures get shorter bands.
constexpr std::size_t ringMemory = 24 * 1024 * 1024;

}  // namespace

int StreamedBands::mostBandRows(std::size_t rowBytes, int threads, int reach) {
  const int ringRows = static_cast<int>(ringMemory / std::max<std::size_t>(rowBytes, 1));
  // A band shorter than its reach mostly filters rows for its neighbours.
  return std::max(reach + 1, (ringRows - 2 * reach - writerLead) / std::max(threads, 1));
}

StreamedBands::StreamedBands(const ImageInfo& source, bool grey, NextRow next, std::function<void()> readingDone,
                             std::string inputName, std::vector<host::Band> bands, int threads)
    : source_(source),
      result_(source),
      grey_(grey),
      planes_(planesOf(source.channels, grey)),
      inputName_(std::move(inputName)),
      bands_(std::move(bands)),
      planeRowBytes_(static_cast<std::size_t>(source.width) * planes_),
      ringRows_(std::min(source.height, ringRowsFor(bands_, threads))),
      filtered_(new std::uint8_t[planeRowBytes_ * static_cast<std::size_t>(ringRows_)]),
      bandDone_(bands_.size(), false),
      written_(static_cast<std::size_t>(source.height), false),
      reader_(std::move(next), source.height, source.rowBytes(), ringRows_, std::move(readingDone)) {
  result_.channels = planes_ + (source.hasAlpha() ? 1 : 0);
}

int StreamedBands::firstNeeded() const {
  const int band = firstUnfinished_ < bands_.size() ? bands_[firstUnfinished_].runTop : source_.height;
  return std::min(writtenRows_, band);
}

int StreamedBands::bandOf(int y) const {
  if (bands_.empty() || y < bands_.front().top || y >= bands_.back().bottom) return -1;
  return (y - bands_.front().top) / (bands_.front().bottom - bands_.front().top);
}

bool StreamedBands::admit(const host::Band& band) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || band.runBottom <= firstNeeded() + ringRows_; });
  return !stopped_;
}

bool StreamedBands::sourceRow(int y, std::uint8_t* row) {
  // A band's rows stay in the ring until the band is done.
  const std::uint8_t* image = reader_.peek(y);
  if (image == nullptr) return false;
  toPlanes(image, source_.channels, grey_, source_.width, row);
  return true;
}

bool StreamedBands::keepRow(int y, const std::uint8_t* row) {
  // Only its band writes row y, and the writer waits for the band.
  std::memcpy(filteredSlot(y), row, planeRowBytes_);
  return true;
}

void StreamedBands::finished(const host::Band& band) {
  const std::lock_guard<std::mutex> lock(mutex_);
  bandDone_[static_cast<std::size_t>(&band - bands_.data())] = true;
  while (firstUnfinished_ < bands_.size() && bandDone_[firstUnfinished_]) ++firstUnfinished_;
  reader_.keepFrom(firstNeeded());
  changed_.notify_all();
}

bool StreamedBands::refuse(std::string& reason) {
  refused_ = true;
  reason = failure().empty() ? "the run stopped" : failure();
  return false;
}

void StreamedBands::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }
  reader_.stop();
}

std::string StreamedBands::failure() const {
  const std::string reason = reader_.failure();
  return reason.empty() ? "" : "cannot read " + inputName_ + ": " + reason;
}

bool StreamedBands::resultRow(int y, std::uint8_t* row, std::string& reason) {
  const int band = bandOf(y);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || band < 0 || bandDone_[static_cast<std::size_t>(band)]; });
    if (band >= 0 && !bandDone_[static_cast<std::size_t>(band)]) return refuse(reason);
  }
  const std::uint8_t* image = reader_.peek(y);
  if (image == nullptr) return refuse(reason);
  std::vector<std::uint8_t> outside;
  const std::uint8_t* planes = filteredSlot(y);
  if (band < 0) {
    outside.resize(planeRowBytes_);
    toPlanes(image, source_.channels, grey_, source_.width, outside.data());
    planes = outside.data();
  }
  if (source_.hasAlpha()) {
    withAlpha(planes, planes_, image, source_.channels, source_.width, row);
  } else {
    std::memcpy(row, planes, planeRowBytes_);
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  written_[static_cast<std::size_t>(y)] = true;
  while (writtenRows_ < source_.height && written_[static_cast<std::size_t>(writtenRows_)]) ++writtenRows_;
  reader_.keepFrom(firstNeeded());
  changed_.notify_all();
  return true;
}

}  // namespace tessary::cli
