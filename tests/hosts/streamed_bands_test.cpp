// A picture filtered in bands as it streams, its rows read on one thread
// and written on another, gives exactly the whole run's rows; reading never
// runs far ahead of writing; a failed read or a stopped writer ends every
// thread with the reason.
#include "hosts/tessary/streamed_bands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/hosts/test_pictures.h"

namespace tessary::cli {
namespace {

struct Banded {
  std::vector<std::uint8_t> rows;
  host::RunOutcome outcome;
  std::string refusal;  // why the writer was refused a row
  int reach = 0;
  int mostAhead = 0;  // the most rows read and not yet written
};

// Filters `in` in bands of `bandRows` on `threads` threads, the test writing
// rows in order as the writer does, until `writerStopsAt` when that is
// inside the picture; reading fails at `brokenRow` likewise.
Banded filteredInBands(host::PluginLibrary& plugin, const Picture& in, bool grey, const Rect16& rect, int bandRows,
                       int threads, int brokenRow = -1, int writerStopsAt = -1) {
  Banded banded;
  host::ParameterBlock block;
  block.values = plugin.defaultParameters();
  const host::RunSettings settings = settingsFor(rect, block);
  const int planes = in.info.channels >= 3 && !grey ? 3 : 1;
  banded.reach = host::rowReachOf(plugin, in.info.width, in.info.height, planes, settings);
  EXPECT_GE(banded.reach, 0);
  const host::BandOptions options{.threads = threads, .bandRows = bandRows};
  std::atomic<int> rowsRead = 0, rowsWritten = 0, mostAhead = 0;
  const auto next = [&](std::uint8_t* row, std::string& reason) {
    if (rowsRead == brokenRow) {
      reason = "the file ends early";
      return false;
    }
    std::copy(in.row(rowsRead), in.row(rowsRead) + in.info.rowBytes(), row);
    ++rowsRead;
    mostAhead = std::max<int>(mostAhead, rowsRead - rowsWritten);
    return true;
  };
  StreamedBands image(in.info, grey, next, {}, "in.png",
                      host::cutBands(rect, banded.reach, plugin.constants().minimumSize, options), threads);
  std::thread filtering([&] {
    banded.outcome = host::runBands(plugin, image.bands(), image, in.info.width, in.info.height, planes, settings, {},
                                    options);
    if (banded.outcome.result != 0 || !banded.outcome.rowFailure.empty()) image.stop();
  });
  std::vector<std::uint8_t> row(image.result().rowBytes());
  for (int y = 0; y < in.info.height; ++y) {
    if (y == writerStopsAt) {
      image.stop();
      break;
    }
    if (!image.resultRow(y, row.data(), banded.refusal)) break;
    banded.rows.insert(banded.rows.end(), row.begin(), row.end());
    ++rowsWritten;
  }
  filtering.join();
  banded.mostAhead = mostAhead;
  return banded;
}

class StreamedBandsTest : public BuiltPlugins {};

TEST_F(StreamedBandsTest, BandsGiveTheWholeImageResult) {
  struct Case {
    const char* effect;
    int channels;
    bool grey;
    int bandRows, threads;
  };
  const Case cases[] = {
      {"dovrak", 3, false, 1, 3},  {"dovrak", 4, false, 7, 2}, {"dovrak", 2, false, 16, 2},
      {"mirvel", 1, false, 5, 3},  {"mirvel", 4, true, 9, 2},  {"hesket", 3, false, 11, 2},
      {"hesket", 4, false, 0, 2},  {"bramil", 3, true, 4, 3},  {"bramil", 3, false, 0, 2},
  };
  const Rect16 whole{0, 0, 83, 61}, inner{9, 4, 70, 55};  // top, left, bottom, right
  for (const Case& c : cases) {
    host::PluginLibrary plugin;
    std::string reason;
    ASSERT_TRUE(plugin.open(c.effect, reason)) << reason;
    for (const Rect16& rect : {whole, inner}) {
      SCOPED_TRACE(std::string(c.effect) + " channels " + std::to_string(c.channels) + (c.grey ? " as grey" : "") +
                   " bands of " + std::to_string(c.bandRows) + " on " + std::to_string(c.threads) + " threads" +
                   (rect.top == 0 ? " whole" : " inner"));
      const Picture in = picture(61, 83, c.channels);
      const Banded banded = filteredInBands(plugin, in, c.grey, rect, c.bandRows, c.threads);
      EXPECT_EQ(banded.outcome.result, 0);
      EXPECT_EQ(banded.outcome.rowFailure, "");
      EXPECT_EQ(banded.rows, filteredInMemory(plugin, in, c.grey, rect));
    }
  }
}

TEST_F(StreamedBandsTest, ReadingStaysWithinTheBandsAtWorkAheadOfTheWriter) {
  host::PluginLibrary plugin;
  std::string reason;
  ASSERT_TRUE(plugin.open("dovrak", reason)) << reason;
  const Picture in = picture(40, 900, 3);
  const int bandRows = 6, threads = 2;
  const Banded banded = filteredInBands(plugin, in, false, Rect16{0, 0, 900, 40}, bandRows, threads);
  EXPECT_EQ(banded.rows, filteredInMemory(plugin, in, false, Rect16{0, 0, 900, 40}));
  // The bands at work, the rows their windows reach, the effect's smallest
  // area and the writer's lead of 64 rows: far less than the picture.
  const int bound = threads * bandRows + 2 * banded.reach + plugin.constants().minimumSize + 64;
  EXPECT_LE(banded.mostAhead, bound);
  EXPECT_LT(bound, 300);
}

TEST_F(StreamedBandsTest, AReadFailureMidwayEndsTheRunAndTheWritingWithTheFilesName) {
  host::PluginLibrary plugin;
  std::string reason;
  ASSERT_TRUE(plugin.open("dovrak", reason)) << reason;
  const Picture in = picture(50, 400, 3);
  const Banded banded = filteredInBands(plugin, in, false, Rect16{0, 0, 400, 50}, 8, 3, 150);
  EXPECT_EQ(banded.outcome.rowFailure, "cannot read in.png: the file ends early");
  EXPECT_EQ(banded.refusal, "cannot read in.png: the file ends early");
  EXPECT_LT(banded.rows.size(), in.pixels.size());
}

TEST_F(StreamedBandsTest, AWriterThatStopsEndsEveryBand) {
  host::PluginLibrary plugin;
  std::string reason;
  ASSERT_TRUE(plugin.open("dovrak", reason)) << reason;
  const Picture in = picture(50, 600, 3);
  const Banded banded = filteredInBands(plugin, in, false, Rect16{0, 0, 600, 50}, 8, 3, -1, 100);
  EXPECT_TRUE(banded.outcome.result != 0 || !banded.outcome.rowFailure.empty());
  EXPECT_EQ(banded.rows.size(), in.info.rowBytes() * 100);
}

}  // namespace
}  // namespace tessary::cli
