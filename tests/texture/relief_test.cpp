// The relief factor and table, and relief lighting and directional relief
// against a plain reference that works on whole images with mirrored edges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/texture/texture_support.h"
#include "texture/relief.h"

namespace tessary::testkit {
namespace {

TEST(Relief, FactorsOfTheReliefSetting) {
  struct Case {
    int relief;
    float factor;
  } cases[] = {{0, 0.0f},  {1, 0.025f}, {4, 0.1f},  {40, 1.0f}, {41, 1.25f}, {42, 1.5f}, {43, 1.75f},
               {44, 2.0f}, {45, 2.5f},  {46, 3.0f}, {47, 4.0f}, {48, 5.0f},  {49, 7.5f}, {50, 10.0f}};
  for (const Case& c : cases) EXPECT_EQ(reliefFactor(c.relief), c.factor) << c.relief;
}

TEST(Relief, TableRoundsEverySum) {
  std::int16_t table[reliefTableEntries];
  makeReliefTable(reliefFactor(4), table);
  EXPECT_EQ(table[765], 77);  // 765 x 0.1 + 0.5
  EXPECT_EQ(table[5], 1);     // 0.5 + 0.5, the factor a hair above 0.1
  EXPECT_EQ(table[4], 0);
  makeReliefTable(reliefFactor(0), table);
  for (int i = 0; i < reliefTableEntries; ++i) ASSERT_EQ(table[i], 0);
  makeReliefTable(reliefFactor(50), table);
  for (int i = 0; i < reliefTableEntries; ++i) ASSERT_EQ(table[i], 10 * i);
}

// The operations' rows: each image row with one mirrored pixel either side.
struct PaddedRows {
  std::vector<std::vector<std::uint8_t>> rows;
  PaddedRows(const Picture& p) {
    // The loops run from -1 through width and height, so p.at supplies the mirrored pixel for the
    // extra edge columns and rows.
    for (int y = -1; y <= p.height; ++y) {
      std::vector<std::uint8_t> row;
      for (int x = -1; x <= p.width; ++x) {
        for (int c = 0; c < p.channels; ++c) row.push_back(static_cast<std::uint8_t>(p.at(x, y, c)));
      }
      rows.push_back(row);
    }
  }
  // Returns three row pointers centred on image row y: padded rows y, y + 1 and y + 2. Each is
  // moved past the padding pixel, so index 0 is image column 0 and the mirrored left neighbour
  // sits at index -channels. Valid y runs from 0 to height - 1.
  ReliefWindow window(int y, int channels) const {
    return {rows[y].data() + channels, rows[y + 1].data() + channels, rows[y + 2].data() + channels};
  }
};

struct ReliefCase {
  int relief, channels;
};

// gtest calls this to show a parameter in failure output instead of its raw bytes.
void PrintTo(const ReliefCase& c, std::ostream* out) {
  *out << "relief " << c.relief << ", " << c.channels << " channels";
}

class ReliefAgainstReference : public ::testing::TestWithParam<ReliefCase> {};

// Directional relief takes its heights from each channel of the image itself. The reference adds
// the table value of the side away from the light and subtracts that of the side toward it, then
// clamps to 0..255.
TEST_P(ReliefAgainstReference, DirectionalRelief) {
  const auto [relief, channels] = GetParam();
  std::int16_t table[reliefTableEntries];
  makeReliefTable(reliefFactor(relief), table);
  // The seed moves with the relief, so each case works on different bytes.
  const Picture image = randomPicture(13, 7, channels, 5u + relief);
  const PaddedRows padded(image);
  for (int position = 0; position < 8; ++position) {
    for (int y = 0; y < image.height; ++y) {
      std::vector<std::uint8_t> out(static_cast<std::size_t>(image.width) * channels);
      // The window uses the picture's own channel count, because the image is its own height map
      // here.
      directionalRelief(position, table, image.width, channels, padded.window(y, channels), out.data());
      for (int x = 0; x < image.width; ++x) {
        for (int c = 0; c < channels; ++c) {
          const int expected = clampByte(image.at(x, y, c) + table[sideSum(image, x, y, c, position, -1)] -
                                         table[sideSum(image, x, y, c, position, 1)]);
          ASSERT_EQ(out[x * channels + c], expected) << "position " << position << " at " << x << ", " << y;
        }
      }
    }
  }
}

// Heights come from a separate one-channel picture, so the padded rows use one channel. One shade
// per pixel is added to every channel of the image row.
TEST_P(ReliefAgainstReference, ReliefLighting) {
  const auto [relief, channels] = GetParam();
  std::int16_t table[reliefTableEntries];
  makeReliefTable(reliefFactor(relief), table);
  const Picture heights = randomPicture(13, 7, 1, 7u + relief);
  const Picture image = randomPicture(13, 7, channels, 9u + relief);
  const PaddedRows padded(heights);
  for (int position = 0; position < 8; ++position) {
    for (int y = 0; y < image.height; ++y) {
      std::vector<std::uint8_t> out(static_cast<std::size_t>(image.width) * channels);
      // The image bytes are packed row after row, so row y starts y x width x channels bytes in.
      const std::uint8_t* imageRow = image.bytes.data() + static_cast<std::size_t>(y) * image.width * channels;
      reliefLighting(position, table, image.width, channels, padded.window(y, 1), out.data(), imageRow);
      for (int x = 0; x < image.width; ++x) {
        const int shade =
            table[sideSum(heights, x, y, 0, position, -1)] - table[sideSum(heights, x, y, 0, position, 1)];
        for (int c = 0; c < channels; ++c) {
          ASSERT_EQ(out[x * channels + c], clampByte(image.at(x, y, c) + shade))
              << "position " << position << " at " << x << ", " << y;
        }
      }
    }
  }
}

// The cases mix one, two and three channels with low, middle and the largest relief settings.
INSTANTIATE_TEST_SUITE_P(Factors, ReliefAgainstReference,
                         ::testing::Values(ReliefCase{4, 1}, ReliefCase{4, 3}, ReliefCase{23, 1}, ReliefCase{23, 2},
                                           ReliefCase{40, 3}, ReliefCase{45, 1}, ReliefCase{50, 3}));

// Equal heights make every side sum 3 x 173 = 519. The two table values then cancel for each
// position and factor.
TEST(Relief, ConstantHeightsChangeNothing) {
  const Picture flat{6, 3, 1, std::vector<std::uint8_t>(18, 173)};
  const Picture image = randomPicture(6, 3, 3, 3);
  const PaddedRows padded(flat);
  std::int16_t table[reliefTableEntries];
  for (int relief : {0, 4, 40, 50}) {
    makeReliefTable(reliefFactor(relief), table);
    for (int position = 0; position < 8; ++position) {
      std::vector<std::uint8_t> out(18);
      // Window 1 centres on the middle height row. The image row is image.bytes + 18, its row 1 of
      // 6 pixels x 3 channels.
      reliefLighting(position, table, 6, 3, padded.window(1, 1), out.data(), image.bytes.data() + 18);
      EXPECT_EQ(out, std::vector<std::uint8_t>(image.bytes.begin() + 18, image.bytes.begin() + 36));
      // This call overwrites out with one channel. The flat picture is its own image here, so the
      // first 6 bytes must stay 173.
      directionalRelief(position, table, 6, 1, padded.window(1, 1), out.data());
      EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 6), std::vector<std::uint8_t>(6, 173));
    }
  }
}

// A row of 0 above rows of 255 at relief 4. Lit from below, the near side
// sums 765 and the far side 0: the image darkens by table[765] = 77; lit
// from above it brightens by as much.
TEST(Relief, AStepOf255AtRelief4MovesAValueBy77) {
  // Row 0 is 0 and rows 1 and 2 are 255. Window 1 puts row 0 above the shaded row and row 2 below
  // it.
  Picture step{5, 3, 1, std::vector<std::uint8_t>(15, 255)};
  for (int x = 0; x < 5; ++x) step.bytes[x] = 0;
  const PaddedRows padded(step);
  std::int16_t table[reliefTableEntries];
  makeReliefTable(reliefFactor(4), table);
  const std::vector<std::uint8_t> image(5, 128);
  std::vector<std::uint8_t> out(5);
  reliefLighting(0, table, 5, 1, padded.window(1, 1), out.data(), image.data());
  EXPECT_EQ(out, std::vector<std::uint8_t>(5, 128 - 77));
  // Position 4 is the top, so the near side is now row 0, summing 0, and the far side sums 765.
  reliefLighting(4, table, 5, 1, padded.window(1, 1), out.data(), image.data());
  EXPECT_EQ(out, std::vector<std::uint8_t>(5, 128 + 77));
}

// Lit from the bottom or the top, the first row is shaded by rows 1 and 1.
TEST(Relief, FirstRowIsUnchangedWhenLitFromBelowOrAbove) {
  const Picture heights = randomPicture(9, 4, 1, 11);
  const PaddedRows padded(heights);
  std::int16_t table[reliefTableEntries];
  // The largest factor, 10, makes any difference between the two side sums show in the output.
  makeReliefTable(reliefFactor(50), table);
  const Picture image = randomPicture(9, 1, 3, 12);
  for (int position : {0, 4}) {
    std::vector<std::uint8_t> out(27);
    reliefLighting(position, table, 9, 3, padded.window(0, 1), out.data(), image.bytes.data());
    EXPECT_EQ(out, image.bytes) << position;
  }
}

// Positions -1 and 8 lie outside 0..7. out starts as 42 in every byte, and neither function may
// change it.
TEST(Relief, LightPositionsOutsideTheRingWriteNothing) {
  const Picture heights = randomPicture(4, 3, 1, 1);
  const PaddedRows padded(heights);
  std::int16_t table[reliefTableEntries];
  makeReliefTable(1.0f, table);
  const std::vector<std::uint8_t> image(4, 9);
  for (int position : {-1, 8}) {
    std::vector<std::uint8_t> out(4, 42);
    reliefLighting(position, table, 4, 1, padded.window(1, 1), out.data(), image.data());
    directionalRelief(position, table, 4, 1, padded.window(1, 1), out.data());
    EXPECT_EQ(out, std::vector<std::uint8_t>(4, 42));
  }
}

}  // namespace
}  // namespace tessary::testkit
