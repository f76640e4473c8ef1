// Lighting a height map from one of eight sides, so that the image looks
// embossed: a slope rising away from the light brightens, one rising towards
// it darkens, flat ground leaves the image as it is.
#pragma once

#include <cstdint>

namespace tessary {

// Light positions: 0 bottom, 1 bottom left, 2 left, 3 top left, 4 top,
// 5 top right, 6 right, 7 bottom right.
constexpr int lightPositions = 8;
constexpr int reliefTableEntries = 766;  // every sum of three samples

// The factor of the Relief setting (0 ... 50).
float reliefFactor(int relief);
// The factor of the Relief slider of the effects that shade their own image
// (0 ... 25): gentle steps up to 1.5, steeper ones to 10.
float sliderReliefFactor(int relief);

// table[i] = i x factor, rounded.
void makeReliefTable(float factor, std::int16_t* table);

// Three consecutive rows around the row being produced; each points at
// column 0 of a row with one pixel of margin on either side.
struct ReliefWindow {
  const std::uint8_t* above;
  const std::uint8_t* middle;
  const std::uint8_t* below;
};

// Shades `channels` interleaved channels of `width` pixels of `image` into
// `output` by the height map window (one byte a pixel).
void reliefLighting(int lightPosition, const std::int16_t* table, std::int32_t width, int channels,
                    const ReliefWindow& heights, std::uint8_t* output, const std::uint8_t* image);

// Shades the middle row of `window` (bytesPerPixel interleaved channels) by
// its own values, channel by channel, into `output`.
void directionalRelief(int lightPosition, const std::int16_t* table, std::int32_t width, int bytesPerPixel,
                       const ReliefWindow& window, std::uint8_t* output);

}  // namespace tessary
