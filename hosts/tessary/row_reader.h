// The source's rows read on a thread of their own, ahead of their use: a
// ring keeps the rows from the first one still needed on, so reading never
// runs more than the ring's rows ahead of it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessary::cli {

// Reads the next row of the source, from the top; false with a reason.
using NextRow = std::function<bool(std::uint8_t* row, std::string& reason)>;

class RowReader {
 public:
  // Reads `height` rows of `rowBytes` with `next`, keeping at most
  // `ringRows` of them; `done` runs on the reading thread once it stops
  // reading (to let go of what reading holds).
  RowReader(NextRow next, int height, std::size_t rowBytes, int ringRows, std::function<void()> done = {});
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // Copies row y into `row` once it has been read; false when reading
  // failed before it (failure() says why), the reader was stopped, or y has
  // been let go.
  bool row(int y, std::uint8_t* out);
  // Row y in the ring once it has been read, as row() waits for it; it
  // stays there until keepFrom passes y. Null as row() is false.
  const std::uint8_t* peek(int y);
  // The rows above y are needed no more: their places may be read into.
  void keepFrom(int y);
  // Ends reading and every wait.
  void stop();
  std::string failure() const;

 private:
  void readRows();
  std::uint8_t* slot(int y) { return ring_.get() + static_cast<std::size_t>(y % ringRows_) * rowBytes_; }

  NextRow next_;
  const int height_;
  const std::size_t rowBytes_;
  const int ringRows_;
  std::function<void()> done_;
  std::unique_ptr<std::uint8_t[]> ring_;  // left unset: each slot is read into before use
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int rowsRead_ = 0, keepFrom_ = 0;
  bool stopped_ = false;
  std::string failure_;
  std::thread thread_;
};

}  // namespace tessary::cli
