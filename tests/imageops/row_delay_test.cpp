// Row delays: the delay, the rows still held after the input ends, and the
// stage that feeds and drains a delay.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imageops/row_delay.h"
#include "platform/posix/test_hooks.h"

namespace tessary {
namespace {

// Feeds rows top ... top + height - 1 (one byte each, value 10 + the call),
// then calls with no new row; returns what came out in each call, -1 for
// nothing.
std::vector<int> run(int D, int height, int calls, int top) {
  const Rect16 rect{static_cast<std::int16_t>(top), 0, static_cast<std::int16_t>(top + height), 1};
  std::vector<std::vector<std::uint8_t>> storage(D, std::vector<std::uint8_t>(1, 0xEE));
  std::vector<std::uint8_t*> ring;
  for (auto& row : storage) ring.push_back(row.data());
  std::int32_t loaded = top, ready = top;
  std::vector<int> out;
  for (int call = 0; call < calls; ++call) {
    const std::uint8_t source = static_cast<std::uint8_t>(10 + call);
    std::uint8_t destination = 0;
    const int yielded = delayRows(D, 1, rect, loaded, ready, &source, &destination, ring.data(), call < height ? 1 : 0);
    out.push_back(yielded == 1 ? destination : -1);
  }
  return out;
}

TEST(DelayRows, RowsComeOutDCallsLaterAndTheLastOnesAfterTheInputEnds) {
  const struct {
    const char* name;
    int D, height, calls;
    std::vector<int> expected;
  } cases[] = {
      {"two rows later, the last two after the input ends", 2, 5, 9, {-1, -1, 10, 11, 12, 13, 14, -1, -1}},
      {"one row later", 1, 4, 6, {-1, 10, 11, 12, 13, -1}},
      {"zero copies new rows only", 0, 3, 5, {10, 11, 12, -1, -1}},
      {"a delay as long as the image", 3, 3, 7, {-1, -1, -1, 10, 11, 12, -1}},
  };
  for (const auto& c : cases) {
    for (int top : {0, 5, 130}) EXPECT_EQ(run(c.D, c.height, c.calls, top), c.expected) << c.name << ", top " << top;
  }
}

// A stage before the delay that fills for `lead` calls, then produces one
// row per call until `height` rows are out.
struct Before : RowStage {
  int lead = 0, calls = 0;
  void step() {
    produced = calls >= lead && readyRow < bottom;
    if (produced) ++readyRow;
    ++calls;
  }
};

TEST(RowDelayStage, WaitsForTheStageBeforeAndDrainsAfterIt) {
  const int base = platform::test::liveBlockCount();
  for (int D : {0, 1, 3}) {
    for (int top : {0, 9}) {
      SCOPED_TRACE(::testing::Message() << "D " << D << ", top " << top);
      const int height = 4;
      const Rect16 rect{static_cast<std::int16_t>(top), 0, static_cast<std::int16_t>(top + height), 2};
      RowDelay delay;
      delay.configure(D, 2);
      ASSERT_TRUE(delay.allocate());
      delay.start(rect);
      Before before;
      before.startStage(top, top + height);
      before.lead = 2;
      std::vector<int> outCalls;
      for (int call = 0; call < 12 && !delay.finished(); ++call) {
        before.step();
        const std::uint8_t source[2] = {static_cast<std::uint8_t>(call), 0};
        std::uint8_t destination[2] = {};
        if (delay.feed(before, source, destination)) {
          outCalls.push_back(call);
          EXPECT_EQ(destination[0], call - D);  // the row fed D calls earlier
        }
      }
      EXPECT_EQ(outCalls, (std::vector<int>{2 + D, 3 + D, 4 + D, 5 + D}));
      EXPECT_TRUE(delay.finished());
      delay.release();
    }
  }
  EXPECT_EQ(platform::test::liveBlockCount(), base);
}

}  // namespace
}  // namespace tessary
