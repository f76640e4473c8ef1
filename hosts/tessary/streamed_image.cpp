/*
 * Serves the plug-in a streamed image's source and destination rows, and a writer the finished
 * ones. imageRow reads the file forward on demand into sourceRows_, and destinationRow gives
 * either the rows the plug-in kept in destinationRows_ or the source row turned into planes.
 * destinationRows hands out a scratch window that keepDestinationRows then copies into
 * destinationRows_, so each window needs both calls in that order. A writer on another thread uses
 * finishedRow, which waits on moved_ until front_ passes its row or endRun is called, while taken_
 * lets destinationRows see a run going back to rows already given out. mutex_ guards the state
 * both threads share.
 */
#include "hosts/tessary/streamed_image.h"

#include <algorithm>
#include <cstring>

#include "hosts/tessary/colour_planes.h"

namespace tessary::cli {

StreamedImage::StreamedImage(const ImageInfo& source, bool grey, NextRow next, std::string inputName,
                             std::size_t rowMemory)
    : RowServer(source.width, source.height, planesOf(source.channels, grey)),
      source_(source),
      result_(source),
      grey_(grey),
      next_(std::move(next)),
      inputName_(std::move(inputName)),
      planeRowBytes_(static_cast<std::size_t>(width) * planes),
      sourceRows_(source.height, source.rowBytes(), rowMemory),
      destinationRows_(source.height, planeRowBytes_, rowMemory),
      planes_(planeRowBytes_) {
  // The channels the plug-in works on, plus one for the source's alpha, which the run never sees
  // and withAlpha later puts back.
  result_.channels = planes + (source.hasAlpha() ? 1 : 0);
}

std::string StreamedImage::failure() const {
  // Taken under the lock because a writer thread may ask while the plug-in's thread is setting
  // failure_.
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

bool StreamedImage::fail(const std::string& reason) {
  // Only the first reason is kept, so later failures that follow from it do not hide the cause;
  // returning false lets callers write `return fail(...)`.
  if (failure_.empty()) failure_ = reason;
  return false;
}

const std::uint8_t* StreamedImage::imageRow(int y) {
  // next_ only gives the following row, so every row from rowsRead_ through y is read and stored
  // first. With rowsRead_ at 5 and y at 7, rows 5, 6 and 7 are read; with y at 3 nothing is read
  // and row 3 comes back from sourceRows_. A failure leaves rowsRead_ at the failing row.
  for (; rowsRead_ <= y; ++rowsRead_) {
    std::uint8_t* row = sourceRows_.write(rowsRead_);
    std::string reason;
    if (row == nullptr) {
      fail(sourceRows_.failure());
      return nullptr;
    }
    if (!next_(row, reason)) {
      fail("cannot read " + inputName_ + ": " + reason);
      return nullptr;
    }
  }
  const std::uint8_t* row = sourceRows_.read(y);
  if (row == nullptr) fail(sourceRows_.failure());
  return row;
}

bool StreamedImage::destinationRow(int y, std::uint8_t* row) {
  // A row the plug-in has kept is its result; any other row starts as the source's row in planes.
  if (destinationRows_.stored(y)) {
    const std::uint8_t* kept = destinationRows_.read(y);
    if (kept == nullptr) return fail(destinationRows_.failure());
    std::memcpy(row, kept, planeRowBytes_);
    return true;
  }
  const std::uint8_t* image = imageRow(y);
  if (image == nullptr) return false;
  toPlanes(image, source_.channels, grey_, width, row);
  return true;
}

const std::uint8_t* StreamedImage::sourceRows(int top, int bottom, std::int32_t& rowBytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The returned pointer is into served_, so it holds only until the next sourceRows call.
  served_.resize(planeRowBytes_ * (bottom - top));
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* image = imageRow(y);
    if (image == nullptr) return nullptr;
    toPlanes(image, source_.channels, grey_, width, served_.data() + planeRowBytes_ * (y - top));
  }
  rowBytes = static_cast<std::int32_t>(planeRowBytes_);
  return served_.data();
}

std::uint8_t* StreamedImage::destinationRows(int top, int bottom, std::int32_t& rowBytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A window starting above taken_ may hold rows a writer already has, so wentBack_ makes
  // finishedRow refuse from then on. front_ only grows, and every row above it counts as done.
  if (top < taken_) wentBack_ = true;
  front_ = std::max(front_, top);
  moved_.notify_all();
  written_.resize(planeRowBytes_ * (bottom - top));
  for (int y = top; y < bottom; ++y) {
    if (!destinationRow(y, written_.data() + planeRowBytes_ * (y - top))) return nullptr;
  }
  // Remembered for keepDestinationRows, which copies just this window back.
  writtenTop_ = top;
  writtenBottom_ = bottom;
  rowBytes = static_cast<std::int32_t>(planeRowBytes_);
  return written_.data();
}

bool StreamedImage::keepDestinationRows() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Without this copy the plug-in's work in written_ is lost when the next destinationRows call
  // reuses the buffer.
  for (int y = writtenTop_; y < writtenBottom_; ++y) {
    std::uint8_t* kept = destinationRows_.write(y);
    if (kept == nullptr) return fail(destinationRows_.failure());
    std::memcpy(kept, written_.data() + planeRowBytes_ * (y - writtenTop_), planeRowBytes_);
  }
  return true;
}

bool StreamedImage::readRest() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Reading through the last row pulls in every row the run never asked for, so each result row
  // can be found; an empty image has nothing to read.
  return height == 0 || imageRow(height - 1) != nullptr;
}

bool StreamedImage::resultRow(int y, std::uint8_t* row, std::string& reason) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return resultRowLocked(y, row, reason);
}

bool StreamedImage::finishedRow(int y, std::uint8_t* row, std::string& reason) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Wakes when the plug-in has passed row y, the run went back, or the run ended; a run that ended
  // well lets rows at or below front_ through as well.
  moved_.wait(lock, [&] { return wentBack_ || ended_ || y < front_; });
  if (wentBack_ || (ended_ && !endedWell_)) {
    refused_ = true;
    reason = wentBack_ ? "the effect went back to rows already written" : "the run stopped";
    return false;
  }
  // taken_ becomes one past the lowest row handed to a writer, so a later window above it is
  // caught.
  taken_ = std::max(taken_, y + 1);
  return resultRowLocked(y, row, reason);
}

void StreamedImage::endRun(bool ok) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  endedWell_ = ok;
  moved_.notify_all();
}

bool StreamedImage::refusedRows() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

bool StreamedImage::wentBack() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return wentBack_;
}

bool StreamedImage::resultRowLocked(int y, std::uint8_t* row, std::string& reason) {
  // Without alpha the planes go straight into `row`; with alpha they pass through planes_ and
  // withAlpha adds the source's alpha from imageRow. reason comes from failure_, which fail has
  // set.
  if (!source_.hasAlpha()) {
    if (destinationRow(y, row)) return true;
    reason = failure_;
    return false;
  }
  const std::uint8_t* image = imageRow(y);
  if (image == nullptr || !destinationRow(y, planes_.data())) {
    reason = failure_;
    return false;
  }
  withAlpha(planes_.data(), planes, image, source_.channels, width, row);
  return true;
}

}  // namespace tessary::cli
