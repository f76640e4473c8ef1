// Fennow through the host protocol, against a plain whole-image reference
// that sprays the positions with its own copy of the runtime's generator,
// ranks each coordinate over the stroke window of the position field, and
// fetches the source pixels the ranked positions name.
#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/random.h"
#include "effects/fennow/fennow.h"
#include "effects/fennow/positions.h"
#include "platform/posix/test_hooks.h"
#include "tests/effects/band_reference.h"
#include "tests/effects/reference.h"

namespace tessary::testkit {
namespace {

// The 32-bit Windows runtime's rand, started fresh as every run starts it.
struct RuntimeRand {
  std::uint32_t state = 1;
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

constexpr float sprayFactor[26] = {0.06f, 0.08f, 0.1f, 0.12f, 0.14f, 0.16f, 0.18f, 0.2f, 0.22f,
                                   0.24f, 0.26f, 0.28f, 0.3f,  0.32f, 0.34f, 0.36f, 0.38f, 0.4f,
                                   0.5f,  0.6f,  0.7f,  0.8f,  1.0f,  1.5f,  2.0f, 2.5f};

struct Point {
  int x, y;
};

struct Setting {
  int length, direction, radius;
  int rank;  // the lower median of the 3 (length + 3) window values
};

// The sprayed position of every pixel, drawn row by row, x before y.
std::vector<Point> sprayedField(int W, int H, int radius) {
  const int M = std::max({W, H, 512});
  auto step = [radius](int v) { return std::min(255, static_cast<int>((v >> 9) * double{sprayFactor[radius]} + 0.5)); };
  auto spray = [&](RuntimeRand& random, int centre) {
    const int v = random.next();
    const int moved = v % 2 == 1 ? centre + step(v) : centre - step(v);
    return std::clamp(moved, 0, M - 1);
  };
  RuntimeRand random;
  std::vector<Point> field(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      Point& p = field[static_cast<std::size_t>(y) * W + x];
      p.x = spray(random, x);
      p.y = spray(random, y);
    }
  }
  return field;
}

// The window cells (column, row) of pixel (x, y) for the stroke direction.
std::vector<Point> windowOf(const Setting& s, int x, int y) {
  const int d = s.length + 3;
  std::vector<Point> cells;
  if (s.direction == 0 || s.direction == 2) {
    // The d x 3 band: row k starts at x - k - 1 (rising) or mirrored.
    const int h = d / 2;
    for (int k = h - d + 1; k <= h; ++k) {
      const int start = s.direction == 0 ? x - k - 1 : x + k - 1 + (d - 1 - 2 * h);
      for (int j = 0; j < 3; ++j) cells.push_back({start + j, y + k});
    }
  } else {
    const int rows = s.direction == 1 ? 3 : d, columns = s.direction == 1 ? d : 3;
    const int firstRow = rows % 2 == 1 ? -(rows / 2) : -(rows / 2) + 1;
    for (int dy = firstRow; dy < firstRow + rows; ++dy) {
      for (int dx = -(columns / 2); dx < -(columns / 2) + columns; ++dx) cells.push_back({x + dx, y + dy});
    }
  }
  return cells;
}

int mirroredBack(int v, int n) {
  if (v < n) return v;
  return 2 * (n - 1) - v >= 0 ? 2 * (n - 1) - v : n - 1;
}

Image expectedFennow(const Image& source, const Setting& s) {
  const int W = source.width, H = source.height;
  const std::vector<Point> field = sprayedField(W, H, s.radius);
  Image out(W, H, source.planes);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      std::vector<int> xs, ys;
      for (const Point& cell : windowOf(s, x, y)) {
        const Point& p = field[static_cast<std::size_t>(reflect(cell.y, H)) * W + reflect(cell.x, W)];
        xs.push_back(p.x);
        ys.push_back(p.y);
      }
      std::sort(xs.begin(), xs.end());
      std::sort(ys.begin(), ys.end());
      const int column = mirroredBack(xs[s.rank - 1], W), row = mirroredBack(ys[s.rank - 1], H);
      for (int c = 0; c < source.planes; ++c) out.at(x, y, c) = source.at(column, row, c);
    }
  }
  return out;
}

TestHost& configure(TestHost& host, const Setting& s) {
  EffectParameters& parameters = host.createParameters();
  parameters.slider1 = static_cast<std::int16_t>(s.length);
  parameters.slider2 = static_cast<std::int16_t>(s.direction);
  parameters.slider3 = static_cast<std::int16_t>(s.radius);
  return host;
}

Image runFennow(const Image& source, const Setting& s) {
  TestHost host(entryOf(fennowEffect), source);
  EXPECT_EQ(configure(host, s).runRepeat(), 0);
  return host.image;
}

TEST(Fennow, MatchesThePlainReference) {
  // Ranks 5 of 9, 6 of 12, 35 of 69, 23 of 45 and 11 of 21.
  const std::vector<Setting> settings{{0, 0, 7, 5},   {1, 1, 3, 6},   {20, 2, 25, 35}, {12, 3, 7, 23},
                                      {1, 3, 12, 6},  {12, 0, 25, 23}, {4, 2, 18, 11}, {0, 1, 0, 5},
                                      {20, 3, 22, 35}, {1, 0, 9, 6},  {1, 2, 24, 6},   {12, 1, 17, 23},
                                      {0, 2, 5, 5},   {0, 3, 7, 5}};
  for (int planes : {1, 3}) {
    const Image source = testImage(34, 30, planes, 21);
    for (const Setting& s : settings) {
      EXPECT_EQ(runFennow(source, s).pixels, expectedFennow(source, s).pixels)
          << "planes " << planes << ", length " << s.length << ", direction " << s.direction << ", radius "
          << s.radius;
    }
  }
}

TEST(Fennow, EveryRankFormMatchesThePlainReference) {
  // A width past one chunk of 64 columns and a partial vector; each direction.
  const std::vector<Setting> settings{{12, 0, 7, 23}, {1, 1, 3, 6}, {20, 2, 25, 35}, {4, 3, 12, 11}};
  const Image source = testImage(70, 28, 3, 5);
  for (test::RankForm form : {test::RankForm::histogram, test::RankForm::lanes16, test::RankForm::lanes32}) {
    if (test::limitRankForm(form) != form) continue;  // the processor lacks it; the rank tests say so
    for (const Setting& s : settings) {
      EXPECT_EQ(runFennow(source, s).pixels, expectedFennow(source, s).pixels)
          << "form " << static_cast<int>(form) << ", length " << s.length << ", direction " << s.direction;
    }
  }
  test::limitRankForm(test::RankForm::lanes32);
}

TEST(Fennow, UniformImageComesOutUnchanged) {
  for (int planes : {1, 3}) {
    const Image source = planes == 1 ? flatImage(28, 26, 1, 77) : colourImage(28, 26, 0xC83214);
    for (int direction = 0; direction < 4; ++direction) {
      for (int length : {0, 12, 20}) {
        for (int radius : {0, 7, 25}) {
          EXPECT_EQ(runFennow(source, {length, direction, radius, 0}).pixels, source.pixels)
              << "planes " << planes << ", direction " << direction << ", length " << length << ", radius "
              << radius;
        }
      }
    }
  }
}

// Positions beyond the last column or row are mirrored back about it; one
// whose mirror still lies outside takes the last column or row.
TEST(Fennow, PositionsBeyondTheEdgeAreMirroredBack) {
  Image image(4, 3, 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) image.at(x, y) = static_cast<std::uint8_t>(10 * y + x);
  }
  struct Case {
    std::vector<Position> positions;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases{
      {{{3, 2}, {4, 0}, {6, 1}, {7, 0}}, {23, 2, 10, 3}},      // columns 3, 2, 0, and 3 for -1
      {{{100, 3}, {0, 4}, {1, 5}, {2, 9}}, {13, 0, 21, 22}},  // rows 1, 0, 2 for -1, 2 for -5
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(4);
    samplePositions(c.positions.data(), 4, 3, 1, image.pixels.data(), out.data());
    EXPECT_EQ(out, c.expected);
  }
}

// Collecting takes one call per row; then the position rows run
// floor(ringRows / 2) rows ahead of the output, a row drawn in every call.
TEST(Fennow, CollectsFirstThenWritesEveryRowOnceBehindThePositionRows) {
  struct Case {
    int length, direction, lead;
  };
  const int W = 27, H = 30;
  for (const Case& c : {Case{12, 0, 7}, Case{12, 1, 1}, Case{12, 2, 7}, Case{12, 3, 7}, Case{1, 3, 2}, Case{0, 0, 1}}) {
    TestHost host(entryOf(fennowEffect), testImage(W, H, 3, 22));
    configure(host, {c.length, c.direction, 7, 0});
    std::vector<int> calls;
    ASSERT_EQ(host.call(selectorPrepare), 0);
    ASSERT_EQ(host.call(selectorStart), 0);
    for (int call = 0; !isEmpty(host.record.inRect) || !isEmpty(host.record.outRect); ++call) {
      ASSERT_LT(call, 4 * H);
      const std::size_t before = host.writtenRows.size();
      ASSERT_EQ(host.call(selectorContinue), 0);
      if (host.writtenRows.size() > before) calls.push_back(call);
    }
    host.call(selectorFinish);
    std::vector<int> rows, expectedCalls;
    for (int y = 0; y < H; ++y) rows.push_back(y), expectedCalls.push_back(H + c.lead + y);
    EXPECT_EQ(host.writtenRows, rows) << "direction " << c.direction;
    EXPECT_EQ(calls, expectedCalls) << "direction " << c.direction;
    EXPECT_EQ(host.lastProgressTotal, 2 * H);
    EXPECT_EQ(progressCount(), 2 * H);  // a step per row collected and per row written
    // Two draws per pixel for every producing call, flushing ones included.
    RuntimeRand random;
    for (int i = 0; i < 2 * W * (H + c.lead); ++i) random.next();
    EXPECT_EQ(tessary::rand(), random.next()) << "direction " << c.direction;
  }
}

TEST(Fennow, CancelStopsBeforeTheCallDoesAnyWork) {
  TestHost host(entryOf(fennowEffect), testImage(30, 28, 1, 23));
  configure(host, {12, 0, 7, 0});
  host.abortAfterCalls = 29;  // the first call after the 28 collecting ones
  EXPECT_EQ(host.runRepeat(), 1);
  EXPECT_TRUE(host.writtenRows.empty());
  EXPECT_EQ(progressCount(), 28);
  EXPECT_EQ(tessary::rand(), RuntimeRand{}.next());  // no position drawn
}

TEST(Fennow, OutOfRangeStoredValuesAreClamped) {
  const Image source = testImage(30, 28, 3, 24);
  EXPECT_EQ(runFennow(source, {-4, -1, -9, 0}).pixels, expectedFennow(source, {0, 0, 0, 5}).pixels);
  EXPECT_EQ(runFennow(source, {27, 9, 40, 0}).pixels, expectedFennow(source, {20, 3, 25, 35}).pixels);
}

// Positions and rows are counted from the area's top left corner, wherever
// it lies in the image; only the area is collected and sampled.
TEST(Fennow, FiltersOnlyTheSelectedRectangle) {
  const Image source = testImage(60, 56, 3, 25);
  const Setting s{12, 2, 20, 23};
  TestHost host(entryOf(fennowEffect), source);
  configure(host, s).setRect(7, 11, 44, 50);
  ASSERT_EQ(host.runRepeat(), 0);
  Image cut(37, 39, 3);
  for (int y = 0; y < cut.height; ++y) std::copy_n(source.row(y + 11) + 7 * 3, 37 * 3, cut.row(y));
  const Image expected = expectedFennow(cut, s);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const bool inside = x >= 7 && x < 44 && y >= 11 && y < 50;
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(host.image.at(x, y, c), inside ? expected.at(x - 7, y - 11, c) : source.at(x, y, c)) << x << "," << y;
      }
    }
  }
}

// bufferSpace = (H + 1)B + 4[(W + 2(floor(n/2) + floor(L/2)))L + (W + K)R + 2M + W].
TEST(Fennow, DeclaresItsBuffers) {
  struct Case {
    int direction, expected;
  };
  // W 30, H 28, grey, d 15, M 512.
  for (const Case& c : {Case{0, 29 * 30 + 4 * (46 * 15 + 31 + 1024 + 30)},
                        Case{1, 29 * 30 + 4 * (30 + 45 * 3 + 1024 + 30)},
                        Case{3, 29 * 30 + 4 * (30 + 33 * 15 + 1024 + 30)}}) {
    TestHost host(entryOf(fennowEffect), testImage(30, 28, 1, 26));
    ASSERT_EQ(configure(host, {12, c.direction, 7, 0}).call(selectorPrepare), 0);
    EXPECT_EQ(host.record.bufferSpace, c.expected) << "direction " << c.direction;
  }
}

TEST(Fennow, AllocationFailureInStartGivesOutOfMemoryAndFreesEverything) {
  const auto failed = failEachStartAllocation([] {
    auto host = std::make_unique<TestHost>(entryOf(fennowEffect), testImage(30, 30, 3, 27));
    configure(*host, {12, 0, 7, 0});
    return host;
  });
  expectEachOutOfMemory(failed);
  // The output and position rows, the image, a 1-row and a 15-row ring, two histograms.
  EXPECT_EQ(failed.size(), 1u + 1 + 1 + 1 + 15 + 2);
}

}  // namespace
}  // namespace tessary::testkit
