// Bookkeeping shared by the stages of an effect's row chain (input, row
// windows, row delays): the two row counters and what the stage did in the
// current host call.
#pragma once

#include <cstdint>

namespace tessary {

struct RowStage {
  std::int32_t top = 0, bottom = 0;  // image rows the stage serves
  std::int32_t loadedRow = 0;        // next row to take in
  std::int32_t readyRow = 0;         // next row to hand out
  bool produced = false;             // handed out a row in this call

  void startStage(std::int32_t firstRow, std::int32_t endRow) {
    top = firstRow;
    bottom = endRow;
    loadedRow = readyRow = firstRow;
    produced = false;
  }
  // Every row has been handed out.
  bool finished() const { return readyRow >= bottom; }
  // A per-row step as a stage: it hands out a row in the calls where it ran.
  void pass(bool ran) {
    produced = ran;
    if (ran) {
      ++loadedRow;
      ++readyRow;
    }
  }
};

// How a stage is called in this call, given the stage before it: with a new
// row when that stage produced one, with none to drain once it has finished,
// and not at all while it is still filling.
enum class Feed { newRow, drain, skip };

inline Feed feedFrom(const RowStage& before) {
  if (before.produced) return Feed::newRow;
  return before.finished() ? Feed::drain : Feed::skip;
}

}  // namespace tessary
