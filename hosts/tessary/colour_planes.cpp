/*
 * Converts one interleaved image row with one to four channels into the plug-in's planes, three
 * colour or one grey, and later rebuilds the row with the original alpha. With two or four
 * channels, the last channel is taken to be alpha.
 */
#include "hosts/tessary/colour_planes.h"

#include <cstring>

namespace tessary::cli {
namespace {

bool hasAlpha(int channels) { return channels == 2 || channels == 4; }

}  // namespace

// A two-channel row or --grey gives one plane.
int planesOf(int channels, bool grey) { return channels >= 3 && !grey ? 3 : 1; }

void toPlanes(const std::uint8_t* imageRow, int channels, bool grey, int width, std::uint8_t* planes) {
  const int planeCount = planesOf(channels, grey);
  // The counts are equal only for a one- or three-channel row that is kept as it is, so the bytes
  // copy unchanged.
  if (planeCount == channels) {
    std::memcpy(planes, imageRow, static_cast<std::size_t>(width) * channels);
    return;
  }
  const bool rgb = channels >= 3;
  for (int x = 0; x < width; ++x, imageRow += channels) {
    if (planeCount == 3) {
      *planes++ = imageRow[0];
      *planes++ = imageRow[1];
      *planes++ = imageRow[2];
    } else {
      *planes++ = rgb ? static_cast<std::uint8_t>((imageRow[0] + imageRow[1] + imageRow[2] + 2) / 3) : imageRow[0];
    }
  }
}

void withAlpha(const std::uint8_t* planes, int planeCount, const std::uint8_t* imageRow, int channels, int width,
               std::uint8_t* out) {
  if (!hasAlpha(channels)) {
    std::memcpy(out, planes, static_cast<std::size_t>(width) * planeCount);
    return;
  }
  // The alpha byte is the last byte of each pixel, taken from the unfiltered row.
  const std::uint8_t* alpha = imageRow + channels - 1;
  for (int x = 0; x < width; ++x, alpha += channels) {
    for (int c = 0; c < planeCount; ++c) *out++ = *planes++;
    *out++ = *alpha;
  }
}

}  // namespace tessary::cli
