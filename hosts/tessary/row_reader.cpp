/*
 * Runs a reading thread that fills a ring of ringRows slots, with row y going to slot y %
 * ringRows, while consumers wait in peek or row. One mutex and one condition variable guard all
 * shared counters. The reader waits while y is not below keepFrom_ + ringRows_, and consumers wait
 * until y is below rowsRead_ or reading has stopped. The destructor stops the thread and joins it
 * before the ring is freed.
 */
#include "hosts/tessary/row_reader.h"

#include <algorithm>
#include <cstring>

namespace tessary::cli {

RowReader::RowReader(NextRow next, int height, std::size_t rowBytes, int ringRows, std::function<void()> done)
    : next_(std::move(next)),
      height_(height),
      rowBytes_(rowBytes),
      ringRows_(std::max(ringRows, 1)),
      done_(std::move(done)),
      ring_(new std::uint8_t[rowBytes * static_cast<std::size_t>(ringRows_)]),
      thread_(&RowReader::readRows, this) {}

RowReader::~RowReader() {
  stop();
  thread_.join();
}

void RowReader::readRows() {
  for (int y = 0; y < height_; ++y) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With ringRows 4 and keepFrom_ 10, rows up to 13 may be read. Row 14 waits, because its
      // slot still holds row 10.
      changed_.wait(lock, [&] { return stopped_ || y < keepFrom_ + ringRows_; });
      if (stopped_) break;
    }
    // The slot is free: no one reads it until rowsRead_ passes y.
    std::string reason;
    const bool read = next_(slot(y), reason);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!read) {
      failure_ = reason;
      break;
    }
    rowsRead_ = y + 1;
    changed_.notify_all();
  }
  // done_ runs without the lock, whether reading finished, failed or was stopped. stopped_ is then
  // set, so every waiting consumer wakes up.
  if (done_) done_();
  const std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

bool RowReader::row(int y, std::uint8_t* out) {
  const std::uint8_t* kept = peek(y);
  if (kept == nullptr) return false;
  std::memcpy(out, kept, rowBytes_);
  return true;
}

const std::uint8_t* RowReader::peek(int y) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return y < rowsRead_ || stopped_; });
  // Tells a real row apart from a wake caused by stop or failure, and refuses rows already let go,
  // whose slot may hold a later row.
  if (y >= rowsRead_ || y < keepFrom_) return nullptr;
  return slot(y);
}

void RowReader::keepFrom(int y) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (y <= keepFrom_) return;
  keepFrom_ = y;
  changed_.notify_all();
}

void RowReader::stop() {
  const std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

std::string RowReader::failure() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

}  // namespace tessary::cli
