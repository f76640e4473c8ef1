// Rows kept partly in memory and partly in a temporary file read back as
// they were written, whatever the order, checked against a plain table.
#include "hosts/tessary/spilled_rows.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <random>
#include <vector>

namespace tessary::cli {
namespace {

// Sets TMPDIR for the scope of a test.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const char* folder) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder, 1);
  }
  ~TemporaryFolder() {
    if (old_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_.c_str(), 1);
    }
  }

 private:
  std::string old_;
};

TEST(SpilledRows, RowsReadBackAsWrittenInAnyOrderWhateverTheMemory) {
  constexpr int height = 40;
  constexpr std::size_t rowBytes = 7;
  for (const std::size_t memoryRows : {std::size_t{1}, std::size_t{3}, std::size_t{height}}) {
    SCOPED_TRACE(memoryRows);
    SpilledRows rows(height, rowBytes, memoryRows * rowBytes + 3);
    std::map<int, std::vector<std::uint8_t>> expected;
    std::mt19937 random(11);
    const auto writeRow = [&](int y) {
      std::uint8_t* row = rows.write(y);
      ASSERT_NE(row, nullptr) << rows.failure();
      std::vector<std::uint8_t> bytes(rowBytes);
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
      std::copy(bytes.begin(), bytes.end(), row);
      expected[y] = bytes;
    };
    const auto checkRow = [&](int y) {
      ASSERT_EQ(rows.stored(y), expected.count(y) == 1) << y;
      if (expected.count(y) == 0) return;
      const std::uint8_t* row = rows.read(y);
      ASSERT_NE(row, nullptr) << rows.failure();
      EXPECT_EQ(std::vector<std::uint8_t>(row, row + rowBytes), expected[y]) << y;
    };
    // A sweep down as a streaming run makes, then one back up, then any order.
    for (int y = 0; y < height; y += 2) writeRow(y);
    for (int y = height - 1; y >= 0; --y) checkRow(y);
    for (int step = 0; step < 400; ++step) {
      const int y = static_cast<int>(random() % height);
      if (random() % 3 == 0) {
        writeRow(y);
      } else {
        checkRow(y);
      }
    }
    for (int y = 0; y < height; ++y) checkRow(y);
  }
}

TEST(SpilledRows, ATemporaryFileIsMadeOnlyWhenRowsOutgrowTheMemory) {
  const TemporaryFolder missing("/nonexistent-tessary-folder");
  SpilledRows roomy(4, 10, 40);
  for (int y = 0; y < 4; ++y) ASSERT_NE(roomy.write(y), nullptr) << roomy.failure();
  EXPECT_NE(roomy.read(0), nullptr);

  SpilledRows tight(4, 10, 20);
  ASSERT_NE(tight.write(0), nullptr);
  ASSERT_NE(tight.write(1), nullptr);
  EXPECT_EQ(tight.write(2), nullptr);  // row 0 must go to the file
  EXPECT_EQ(tight.failure(),
            "cannot create a temporary file in /nonexistent-tessary-folder: No such file or directory");
}

}  // namespace
}  // namespace tessary::cli
