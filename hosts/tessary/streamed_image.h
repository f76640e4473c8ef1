// An image filtered as it streams: source rows are read from the file when
// the plug-in first asks for them, and the filtered rows are written out
// behind the run, or after it. Only the rows in use stay in memory; the rest
// wait in a temporary file, so a large photograph costs little more memory
// than the effect's own windows. The writer may work on another thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/row_server.h"
#include "hosts/tessary/image_file.h"
#include "hosts/tessary/row_reader.h"
#include "hosts/tessary/spilled_rows.h"

namespace tessary::cli {

class StreamedImage : public host::RowServer {
 public:
  // The memory each of the source and the destination keeps rows in.
  static constexpr std::size_t defaultRowMemory = 8 * 1024 * 1024;

  // `source` describes the image `next` reads, named `inputName` in
  // messages; `grey` filters an RGB image as grey.
  StreamedImage(const ImageInfo& source, bool grey, NextRow next, std::string inputName,
                std::size_t rowMemory = defaultRowMemory);

  const std::uint8_t* sourceRows(int top, int bottom, std::int32_t& rowBytes) override;
  std::uint8_t* destinationRows(int top, int bottom, std::int32_t& rowBytes) override;
  bool keepDestinationRows() override;
  std::string failure() const override;

  // Reads the rows the run never asked for; false with failure() set.
  bool readRest();
  // The filtered image and its rows, once the run and readRest are done.
  const ImageInfo& result() const { return result_; }
  bool resultRow(int y, std::uint8_t* row, std::string& reason);

  // Row y for a writer while the run goes on, once the plug-in has moved on
  // past it (effects write their rows from the top) or the run has ended
  // well; false when the run failed or went back to a row already taken.
  bool finishedRow(int y, std::uint8_t* row, std::string& reason);
  // The run has ended, well or not.
  void endRun(bool ok);
  void stop() { endRun(false); }
  // Whether finishedRow refused a row, and whether the run went back to a
  // row it had given (its rows then wait for the run's end).
  bool refusedRows() const;
  bool wentBack() const;

 private:
  bool resultRowLocked(int y, std::uint8_t* row, std::string& reason);
  // Row y of the source as read, reading on as far as it; null on failure.
  const std::uint8_t* imageRow(int y);
  // Row y of the destination in planes into `row`: as the plug-in left it,
  // or the source's where it has not been given out.
  bool destinationRow(int y, std::uint8_t* row);
  bool fail(const std::string& reason);  // keeps the first reason

  ImageInfo source_, result_;
  bool grey_;
  NextRow next_;
  std::string inputName_;
  std::size_t planeRowBytes_;
  int rowsRead_ = 0;
  SpilledRows sourceRows_, destinationRows_;
  std::vector<std::uint8_t> served_, written_, planes_;
  int writtenTop_ = 0, writtenBottom_ = 0;
  std::string failure_;
  mutable std::mutex mutex_;  // the plug-in's thread and a writer's
  std::condition_variable moved_;
  int front_ = 0;  // the rows above it are done
  int taken_ = 0;  // the rows above it may have been written
  bool ended_ = false, endedWell_ = false, wentBack_ = false, refused_ = false;
};

}  // namespace tessary::cli
