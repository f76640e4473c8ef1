// Rows read on a thread of their own: handed over in order, never read more
// than the ring's rows ahead of the first one still needed, a failure kept
// for the row it happened at, and a stop that ends every wait.
#include "hosts/tessary/row_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessary::cli {
namespace {

// Row y holds y + 1 in every byte, up to `failAt`.
NextRow numberedRows(std::atomic<int>& rowsRead, int failAt = -1) {
  return [&rowsRead, failAt](std::uint8_t* row, std::string& reason) {
    if (rowsRead == failAt) {
      reason = "damaged at row " + std::to_string(failAt);
      return false;
    }
    std::fill(row, row + 4, static_cast<std::uint8_t>(rowsRead + 1));
    ++rowsRead;
    return true;
  };
}

void waitFor(const std::atomic<int>& value, int wanted) {
  for (int i = 0; i < 500 && value < wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(RowReader, ReadsAheadOnlyAsFarAsTheRingFromTheFirstRowStillNeeded) {
  std::atomic<int> rowsRead = 0;
  RowReader reader(numberedRows(rowsRead), 100, 4, 8);
  waitFor(rowsRead, 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rowsRead, 8);  // the ring is full until rows are let go
  std::uint8_t row[4];
  for (int y = 0; y < 100; ++y) {
    ASSERT_TRUE(reader.row(y, row)) << y;
    EXPECT_EQ(row[3], y + 1);
    reader.keepFrom(y - 3);  // the three rows above stay needed
    EXPECT_LE(rowsRead, std::max(0, y - 3) + 8);
  }
  EXPECT_FALSE(reader.row(0, row));  // let go of long ago
  EXPECT_FALSE(reader.row(100, row));  // beyond the picture
}

TEST(RowReader, AFailureIsKeptForTheRowItHappenedAt) {
  std::atomic<int> rowsRead = 0;
  RowReader reader(numberedRows(rowsRead, 5), 100, 4, 16);
  std::uint8_t row[4];
  for (int y = 0; y < 5; ++y) EXPECT_TRUE(reader.row(y, row)) << y;
  EXPECT_FALSE(reader.row(5, row));
  EXPECT_EQ(reader.failure(), "damaged at row 5");
}

TEST(RowReader, AStopEndsAWaitingReaderAndAWaitingUser) {
  std::atomic<int> rowsRead = 0;
  std::atomic<bool> doneOnItsThread = false;
  const std::thread::id user = std::this_thread::get_id();
  {
    // Rows are slow to come: the user waits for row 50.
    auto slow = [&](std::uint8_t* row, std::string& reason) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return numberedRows(rowsRead)(row, reason);
    };
    RowReader reader(slow, 1000, 4, 4, [&] { doneOnItsThread = std::this_thread::get_id() != user; });
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      reader.stop();
    });
    std::uint8_t row[4];
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.row(50, row));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    stopper.join();
    EXPECT_EQ(reader.failure(), "");
  }  // ends the thread, waiting for room in the ring
  EXPECT_TRUE(doneOnItsThread);
  EXPECT_LE(rowsRead, 5);
}

}  // namespace
}  // namespace tessary::cli
