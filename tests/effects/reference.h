// Plain whole-image versions of the steps the tone effects chain, written
// independently of the row pipeline: every pixel is computed from its
// neighbourhood in the whole image, borders reflected about the edge pixels.
// Also the test images and runs of an effect through the test host.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/test_hooks.h"
#include "tests/harness/test_host.h"

namespace tessary::testkit {

inline int mirror(int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; }

struct Plane {
  int width = 0, height = 0;
  std::vector<int> values;

  Plane(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w) * h) {}
  int& at(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
  int at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
  int mirrored(int x, int y) const { return at(mirror(x, width), mirror(y, height)); }
  template <class F>
  Plane map(F f) const {
    Plane out(width, height);
    for (std::size_t i = 0; i < values.size(); ++i) out.values[i] = f(values[i]);
    return out;
  }
};

// (R + G + B + 2) / 3, or the grey plane itself.
inline Plane greyOf(const Image& image) {
  Plane grey(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      grey.at(x, y) = image.planes == 1 ? image.at(x, y)
                                        : (image.at(x, y, 0) + image.at(x, y, 1) + image.at(x, y, 2) + 2) / 3;
    }
  }
  return grey;
}

// The values of the side x side window of (x, y): rows and columns -h ... h
// for an odd side 2h + 1; for an even side 2h, rows -h + 1 ... h (one more
// below) and columns -h ... h - 1 (one more on the left).
inline std::vector<int> windowOf(const Plane& p, int side, int x, int y) {
  const int h = side / 2;
  const int rowFrom = side % 2 == 1 ? -h : -h + 1, columnTo = side % 2 == 1 ? h : h - 1;
  std::vector<int> v;
  for (int dy = rowFrom; dy <= h; ++dy) {
    for (int dx = -h; dx <= columnTo; ++dx) v.push_back(p.mirrored(x + dx, y + dy));
  }
  return v;
}

inline Plane meanOf(const Plane& p, int side) {
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      int sum = 0;
      for (int v : windowOf(p, side, x, y)) sum += v;
      out.at(x, y) = sum / (side * side);
    }
  }
  return out;
}

// The k-th smallest value of each window.
inline Plane rankOf(const Plane& p, int side, int k) {
  Plane out(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      std::vector<int> v = windowOf(p, side, x, y);
      std::sort(v.begin(), v.end());
      out.at(x, y) = v[k - 1];
    }
  }
  return out;
}

inline Image greyImage(const Plane& p) {
  Image image(p.width, p.height, 1);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) image.at(x, y) = static_cast<std::uint8_t>(p.at(x, y));
  }
  return image;
}

// The foreground over the background in proportion to the mask m / 255.
inline Image twoTone(const Plane& mask, std::uint32_t foreground, std::uint32_t background) {
  Image image(mask.width, mask.height, 3);
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const int m = mask.at(x, y);
      for (int c = 0; c < 3; ++c) {
        const int f = (foreground >> (16 - 8 * c)) & 0xFF, b = (background >> (16 - 8 * c)) & 0xFF;
        image.at(x, y, c) = static_cast<std::uint8_t>((b * (255 - m) + f * m) / 255);
      }
    }
  }
  return image;
}

// A picture-like test image: soft waves, a few hard-edged blocks and noise.
inline Image testImage(int width, int height, int planes, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-30, 30);
  Image image(width, height, planes);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < planes; ++c) {
        int v = 128 + ((x * (3 + c) + y * 5) % 64) * 2 - 64 + noise(random);
        if ((x / 9 + y / 7) % 4 == 0) v -= 70;
        image.at(x, y, c) = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return image;
}

inline Image flatImage(int width, int height, int planes, std::uint8_t value) {
  return Image(width, height, planes, value);
}

// An RGB image of one colour, 0xRRGGBB.
inline Image colourImage(int width, int height, std::uint32_t colour) {
  Image image(width, height, 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint8_t>(colour >> (16 - 8 * (i % 3)));
  }
  return image;
}

// Runs `effect` over `source` with the stored sliders and the host colours
// given; returns the filtered image.
inline Image runEffect(const Effect& effect, const Image& source, int slider1, int slider2, std::uint32_t foreground,
                       std::uint32_t background, int slider3 = 0) {
  TestHost host(entryOf(effect), source);
  EffectParameters& parameters = host.createParameters();
  parameters.slider1 = static_cast<std::int16_t>(slider1);
  parameters.slider2 = static_cast<std::int16_t>(slider2);
  parameters.slider3 = static_cast<std::int16_t>(slider3);
  host.setColours(foreground, background);
  EXPECT_EQ(host.runRepeat(), 0);
  return host.image;
}

struct RowTiming {
  std::vector<int> rows;   // rows written, in order
  std::vector<int> calls;  // the continue call (from 0) that wrote each
};

// Runs `effect` with the stored sliders one continue call at a time.
inline RowTiming timeRows(const Effect& effect, const Image& source, int slider1, int slider2, int slider3 = 0) {
  TestHost host(entryOf(effect), source);
  EffectParameters& parameters = host.createParameters();
  parameters.slider1 = static_cast<std::int16_t>(slider1);
  parameters.slider2 = static_cast<std::int16_t>(slider2);
  parameters.slider3 = static_cast<std::int16_t>(slider3);
  RowTiming timing;
  EXPECT_EQ(host.call(selectorPrepare), 0);
  EXPECT_EQ(host.call(selectorStart), 0);
  const int callLimit = 4 * source.height;  // stops an effect that never ends its run
  for (int call = 0; (!isEmpty(host.record.inRect) || !isEmpty(host.record.outRect)) && call < callLimit; ++call) {
    const std::size_t before = host.writtenRows.size();
    EXPECT_EQ(host.call(selectorContinue), 0);
    if (host.writtenRows.size() > before) timing.calls.push_back(call);
  }
  host.call(selectorFinish);
  timing.rows = host.writtenRows;
  return timing;
}

using HostFor = std::function<std::unique_ptr<TestHost>(const Image&)>;

// Filtering the rectangle (left, top) to (right, bottom) of `source` gives,
// inside it, the pixels of filtering the cut-out rectangle on its own, and
// leaves the rest untouched.
inline void expectOnlyTheRectangleFiltered(const HostFor& host, const Image& source, int left, int top, int right,
                                           int bottom) {
  auto whole = host(source);
  whole->setRect(left, top, right, bottom);
  ASSERT_EQ(whole->runRepeat(), 0);
  const int P = source.planes;
  Image cut(right - left, bottom - top, P);
  for (int y = 0; y < cut.height; ++y) std::copy_n(source.row(y + top) + left * P, cut.width * P, cut.row(y));
  auto alone = host(cut);
  ASSERT_EQ(alone->runRepeat(), 0);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const bool inside = x >= left && x < right && y >= top && y < bottom;
      for (int c = 0; c < P; ++c) {
        ASSERT_EQ(whole->image.at(x, y, c), inside ? alone->image.at(x - left, y - top, c) : source.at(x, y, c))
            << x << "," << y;
      }
    }
  }
}

// Stopped by abort in continue call `calls`, the run ends with 1, shows
// nothing, has not written every row, and frees every block.
inline void expectAbortStopsTheRun(const HostFor& host, const Image& image, int calls) {
  const int base = platform::test::liveBlockCount();
  {
    auto h = host(image);
    h->abortAfterCalls = calls;
    EXPECT_EQ(h->runRepeat(), 1);
    EXPECT_EQ(h->continueCalls, calls);
    EXPECT_LT(h->writtenRows.size(), static_cast<std::size_t>(image.height));
    EXPECT_TRUE(h->messages.empty());
  }
  EXPECT_EQ(platform::test::liveBlockCount(), base);
}

// Equal host colours are refused at prepare, on grey and RGB images alike,
// with the message that asks for different colours, and no row is written.
inline void expectEqualColoursRefused(const Effect& effect, std::uint32_t colour) {
  for (int planes : {1, 3}) {
    TestHost host(entryOf(effect), Image(20, 20, planes, 100));
    host.setColours(colour, colour);
    EXPECT_EQ(host.runRepeat(), 1);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{"This effect uses the foreground and background colors. Since they are the "
                                       "same, all details in the image will be lost. Please ensure that the "
                                       "foreground and background colors are different."});
    EXPECT_TRUE(host.writtenRows.empty());
  }
}

// Every start made to fail ended in out-of-memory without a message, and
// finish freed every block.
inline void expectEachOutOfMemory(const std::vector<FailedStart>& failed) {
  for (const FailedStart& start : failed) {
    EXPECT_EQ(start.result, resultOutOfMemory) << "allocation " << start.allocation;
    EXPECT_TRUE(start.messages.empty()) << "allocation " << start.allocation;
    EXPECT_TRUE(start.freedEverything) << "allocation " << start.allocation;
  }
}

}  // namespace tessary::testkit
