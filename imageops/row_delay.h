// Row delays: hand rows back a fixed number of rows later, so that parallel
// paths of an effect stay on the same image row.
#pragma once

#include <cstdint>

#include "core/filter_record.h"
#include "core/row_stage.h"

namespace tessary {

// D ring rows of len bytes delay the source: a row handed in (newRow 1) at
// count c comes out D calls later, the ring slot read before it is written.
// loaded and ready start at rect.top; after the input ends (newRow 0 with
// loaded at rect.bottom) each call hands out one of the rows still held.
// Returns 1 when the destination received a row. With the input still
// coming, a call must bring a new row.
int delayRows(int D, int len, const Rect16& rect, std::int32_t& loaded, std::int32_t& ready,
              const std::uint8_t* source, std::uint8_t* destination, std::uint8_t* const* ring, int newRow);

// A row delay as a stage of an effect's chain.
class RowDelay : public RowStage {
 public:
  static constexpr int maxRingRows = 128;

  void configure(int delay, int length);
  bool allocate();
  void release();
  void start(const Rect16& rect);
  // Feeds `source` when the stage before produced it, drains once that stage
  // has finished, and does nothing while it is filling. Sets and returns
  // `produced`: the destination received a row.
  bool feed(const RowStage& before, const std::uint8_t* source, std::uint8_t* destination);

 private:
  int delay_ = 0, length_ = 0;
  Rect16 rect_{};
  std::uint8_t* ring_[maxRingRows] = {};
};

}  // namespace tessary
