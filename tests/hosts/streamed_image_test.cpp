// A run whose rows stream through a few rows of memory and a temporary file
// gives exactly what the same run on whole images in memory gives, for
// effects that read each row once and for one that goes back over its
// output, with alpha kept aside and RGB filtered as grey.
#include "hosts/tessary/streamed_image.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "hosts/common/filter_run.h"
#include "hosts/common/plugin_library.h"
#include "tests/hosts/test_pictures.h"

namespace tessary::cli {
namespace {

struct Streamed {
  std::vector<std::uint8_t> rows;
  int rowsRead = 0;
  host::RunOutcome outcome;
  std::string failure;
};

// The same run with rows streamed through `rowMemory` bytes per image;
// reading fails at row `brokenRow` when it is inside the picture.
Streamed filteredStreaming(host::PluginLibrary& plugin, const Picture& in, bool grey, const Rect16& rect,
                           std::size_t rowMemory, int brokenRow = -1) {
  Streamed streamed;
  const auto next = [&](std::uint8_t* row, std::string& reason) {
    if (streamed.rowsRead == brokenRow) {
      reason = "the file ends early";
      return false;
    }
    std::copy(in.row(streamed.rowsRead), in.row(streamed.rowsRead) + in.info.rowBytes(), row);
    ++streamed.rowsRead;
    return true;
  };
  StreamedImage image(in.info, grey, next, "in.png", rowMemory);
  host::ParameterBlock block;
  block.values = plugin.defaultParameters();
  std::string reason;
  EXPECT_TRUE(plugin.reload(reason)) << reason;
  streamed.outcome = host::runFilter(plugin.entry(), image, settingsFor(rect, block), {});
  if (!streamed.outcome.rowFailure.empty() || !image.readRest()) {
    streamed.failure = image.failure();
    return streamed;
  }
  std::vector<std::uint8_t> row(image.result().rowBytes());
  for (int y = 0; y < in.info.height; ++y) {
    EXPECT_TRUE(image.resultRow(y, row.data(), reason)) << reason;
    streamed.rows.insert(streamed.rows.end(), row.begin(), row.end());
  }
  return streamed;
}

class StreamedImageTest : public BuiltPlugins {};

TEST_F(StreamedImageTest, StreamingGivesTheWholeImageResult) {
  struct Shape {
    int channels;
    bool grey;
  };
  const Shape shapes[] = {{3, false}, {4, false}, {2, false}, {1, false}, {3, true}, {4, true}};
  const Rect16 whole{0, 0, 47, 61}, inner{5, 3, 35, 43};  // top, left, bottom, right
  for (const char* effect : {"dovrak", "pribel", "fennow"}) {
    host::PluginLibrary plugin;
    std::string reason;
    ASSERT_TRUE(plugin.open(effect, reason)) << reason;
    for (const Shape& shape : shapes) {
      for (const Rect16& rect : {whole, inner}) {
        SCOPED_TRACE(std::string(effect) + " channels " + std::to_string(shape.channels) +
                     (shape.grey ? " as grey" : "") + (rect.top == 0 ? " whole" : " inner"));
        const Picture in = picture(61, 47, shape.channels);
        // Two rows of the source in memory: nearly every row goes through the file.
        const Streamed streamed = filteredStreaming(plugin, in, shape.grey, rect, 2 * in.info.rowBytes());
        ASSERT_EQ(streamed.failure, "");
        EXPECT_EQ(streamed.outcome.result, 0);
        EXPECT_EQ(streamed.rowsRead, 47);  // each row read once
        EXPECT_EQ(streamed.rows, filteredInMemory(plugin, in, shape.grey, rect));
      }
    }
  }
}

TEST_F(StreamedImageTest, AReadFailureMidwayEndsTheRunWithTheFilesName) {
  host::PluginLibrary plugin;
  std::string reason;
  ASSERT_TRUE(plugin.open("dovrak", reason)) << reason;
  const Picture in = picture(61, 47, 3);
  const Streamed streamed = filteredStreaming(plugin, in, false, Rect16{0, 0, 47, 61}, 1 << 20, 10);
  EXPECT_EQ(streamed.outcome.rowFailure, "cannot read in.png: the file ends early");
  EXPECT_EQ(streamed.failure, "cannot read in.png: the file ends early");
  EXPECT_EQ(streamed.rowsRead, 10);
}

// A writer on another thread takes each row once the run has moved past it.
TEST_F(StreamedImageTest, AWriterBehindTheRunGetsItsRowsOrHearsThatItWentBack) {
  struct Case {
    const char* effect;
    bool goesBack;  // over its output rows, in passes
  };
  for (const Case& c : {Case{"dovrak", false}, Case{"fennow", false}, Case{"pribel", true}}) {
    SCOPED_TRACE(c.effect);
    host::PluginLibrary plugin;
    std::string reason;
    ASSERT_TRUE(plugin.open(c.effect, reason)) << reason;
    const Picture in = picture(53, 71, 4);
    const Rect16 rect{4, 3, 66, 50};
    int rowsRead = 0;
    const auto next = [&](std::uint8_t* row, std::string&) {
      std::copy(in.row(rowsRead), in.row(rowsRead) + in.info.rowBytes(), row);
      ++rowsRead;
      return true;
    };
    StreamedImage image(in.info, false, next, "in.png", 4 * in.info.rowBytes());
    std::vector<std::uint8_t> written;
    std::string refusal;
    std::thread writer([&] {
      std::vector<std::uint8_t> row(image.result().rowBytes());
      for (int y = 0; y < in.info.height; ++y) {
        if (!image.finishedRow(y, row.data(), refusal)) return;
        written.insert(written.end(), row.begin(), row.end());
      }
    });
    host::ParameterBlock block;
    block.values = plugin.defaultParameters();
    const host::RunOutcome outcome = host::runFilter(plugin.entry(), image, settingsFor(rect, block), {});
    ASSERT_TRUE(image.readRest());
    image.endRun(outcome.result == 0);
    writer.join();
    const std::vector<std::uint8_t> expected = filteredInMemory(plugin, in, false, rect);
    EXPECT_EQ(image.wentBack(), c.goesBack);
    if (c.goesBack) {
      EXPECT_EQ(refusal, "the effect went back to rows already written");
      std::vector<std::uint8_t> row(image.result().rowBytes());
      written.clear();
      for (int y = 0; y < in.info.height; ++y) {
        ASSERT_TRUE(image.resultRow(y, row.data(), reason)) << reason;
        written.insert(written.end(), row.begin(), row.end());
      }
    }
    EXPECT_EQ(written, expected);
  }
}

TEST_F(StreamedImageTest, AWriterBehindAFailedRunIsRefused) {
  host::PluginLibrary plugin;
  std::string reason;
  ASSERT_TRUE(plugin.open("dovrak", reason)) << reason;
  const Picture in = picture(53, 71, 3);
  StreamedImage image(in.info, false, [&](std::uint8_t* row, std::string&) {
    std::fill(row, row + in.info.rowBytes(), 7);
    return true;
  }, "in.png");
  std::string refusal;
  std::thread writer([&] {
    std::vector<std::uint8_t> row(image.result().rowBytes());
    for (int y = 0; y < in.info.height && image.finishedRow(y, row.data(), refusal); ++y) {
    }
  });
  image.endRun(false);
  writer.join();
  EXPECT_EQ(refusal, "the run stopped");
  EXPECT_TRUE(image.refusedRows());
}

}  // namespace
}  // namespace tessary::cli
