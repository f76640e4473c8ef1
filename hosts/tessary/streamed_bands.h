// An image filtered in bands as it streams: its rows are read on one
// thread, the bands are filtered on others, and the filtered rows are
// written as soon as their band is done. Rows are kept in two rings, the
// source's and the filtered, from the first row still needed on; a band
// starts only when its rows fit them, so memory stays bounded however large
// the image.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/band_run.h"
#include "hosts/tessary/image_file.h"
#include "hosts/tessary/row_reader.h"

namespace tessary::cli {

class StreamedBands : public host::BandRows {
 public:
  // The most output rows of a band for rows of `rowBytes` on `threads`
  // threads reaching `reach`, so that each ring stays near 24 MB.
  static int mostBandRows(std::size_t rowBytes, int threads, int reach);

  // `source` describes the image `next` reads (named `inputName` in
  // messages; `readingDone` runs on the reading thread when it stops),
  // `grey` filters an RGB image as grey; `bands` run `threads` at a time.
  StreamedBands(const ImageInfo& source, bool grey, NextRow next, std::function<void()> readingDone,
                std::string inputName, std::vector<host::Band> bands, int threads);

  bool admit(const host::Band& band) override;
  bool sourceRow(int y, std::uint8_t* row) override;
  bool keepRow(int y, const std::uint8_t* row) override;
  void finished(const host::Band& band) override;
  void stop() override;
  std::string failure() const override;

  const std::vector<host::Band>& bands() const { return bands_; }
  // The filtered image, and its row y once its band is done (waiting for
  // it); false with a reason when the run stopped first.
  const ImageInfo& result() const { return result_; }
  bool resultRow(int y, std::uint8_t* row, std::string& reason);
  // Whether resultRow has been refused a row.
  bool refusedRows() const { return refused_; }

 private:
  // The first row any band or the writer still needs.
  int firstNeeded() const;
  // Refuses the writer a row, saying why.
  bool refuse(std::string& reason);
  // The band giving row y, or -1 for a row outside every band.
  int bandOf(int y) const;
  std::uint8_t* filteredSlot(int y) {
    return filtered_.get() + static_cast<std::size_t>(y % ringRows_) * planeRowBytes_;
  }

  ImageInfo source_, result_;
  const bool grey_;
  const int planes_;
  const std::string inputName_;
  const std::vector<host::Band> bands_;
  const std::size_t planeRowBytes_;
  const int ringRows_;
  std::unique_ptr<std::uint8_t[]> filtered_;  // left unset: a band fills its rows before they are read
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> bandDone_, written_;
  std::size_t firstUnfinished_ = 0;
  int writtenRows_ = 0;  // rows 0 ... writtenRows_ - 1 have been written
  bool stopped_ = false;
  std::atomic<bool> refused_ = false;
  RowReader reader_;  // last: its thread starts once the rest is made
};

}  // namespace tessary::cli
