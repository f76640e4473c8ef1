// Growing arrays of fixed-size records held in blocks of about 32 KB, so
// that no single allocation exceeds that size, found through a table of at
// most 8191 block addresses. Record n lives in block n / perBlock.
#pragma once

#include <cstdint>

#include "core/filter_record.h"
#include "core/memory.h"

namespace tessary {

constexpr std::int32_t storeTableEntries = 8191;

// How many of the table's blocks a store may fill: all of them, unless a
// test has lowered the limit.
std::int32_t storeBlockLimit();

// A store without room shows message 324 and stops the run: returns 1.
std::int16_t reportStoreFull();

template <class Record>
class ChunkedStore {
 public:
  static constexpr std::int32_t perBlock = 32767 / sizeof(Record);

  // Allocates the block table; false when it cannot be had.
  bool open() {
    release();
    table_ = static_cast<Record**>(allocateBlock(storeTableEntries * sizeof(Record*)));
    return table_ != nullptr;
  }
  // Frees the blocks, last block first, then the table.
  void release() {
    if (table_ != nullptr) {
      for (std::int32_t i = blocks_ - 1; i >= 0; --i) freeBlock(table_[i]);
    }
    freeBlock(table_);
    table_ = nullptr;
    count_ = blocks_ = 0;
  }
  // A new record at the end, or null with `result` set to -108 (a block
  // could not be allocated) or 1 after reporting that the table is full.
  Record* append(std::int16_t& result) {
    if (count_ == blocks_ * perBlock) {
      if (blocks_ >= storeBlockLimit()) {
        result = reportStoreFull();
        return nullptr;
      }
      table_[blocks_] = static_cast<Record*>(allocateBlock(perBlock * static_cast<std::int32_t>(sizeof(Record))));
      if (table_[blocks_] == nullptr) {
        result = resultOutOfMemory;
        return nullptr;
      }
      ++blocks_;
    }
    Record* record = &(*this)[count_];
    ++count_;
    return record;
  }
  Record& operator[](std::int32_t n) const { return table_[n / perBlock][n % perBlock]; }
  std::int32_t count() const { return count_; }

 private:
  Record** table_ = nullptr;
  std::int32_t count_ = 0, blocks_ = 0;
};

namespace test {
// Lets the stores fill at most `blocks` blocks; 0 restores the whole table.
void limitStoreBlocks(std::int32_t blocks);
}  // namespace test

}  // namespace tessary
