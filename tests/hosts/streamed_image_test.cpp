// A run whose rows stream through a few rows of memory and a temporary file
// gives exactly what the same run on whole images in memory gives, for
// effects that read each row once and for one that goes back over its
// output, with alpha kept aside and RGB filtered as grey.
#include "hosts/tessary/streamed_image.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

class StreamedImageTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TESSARY_PLUGIN_PATH", PLUGIN_DIRECTORY, 1); }
};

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

}  // namespace
}  // namespace tessary::cli
