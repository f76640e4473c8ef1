#include "texture/relief.h"

namespace tessary {
namespace {

// Relief factors above 40, which grow faster than the first forty steps.
constexpr float steepFactors[] = {1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 7.5f, 10.0f};
constexpr float sliderFactors[] = {0.0f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f,
                                   1.5f, 1.7f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};

struct Offset {
  int column, row;  // rows grow downwards
};

// The three neighbours on the side of the light; those on the far side are
// their mirror images through the pixel.
constexpr Offset nearSide[lightPositions][3] = {
    {{-1, +1}, {0, +1}, {+1, +1}},   // bottom
    {{-1, 0}, {-1, +1}, {0, +1}},    // bottom left
    {{-1, -1}, {-1, 0}, {-1, +1}},   // left
    {{-1, -1}, {0, -1}, {-1, 0}},    // top left
    {{-1, -1}, {0, -1}, {+1, -1}},   // top
    {{0, -1}, {+1, -1}, {+1, 0}},    // top right
    {{+1, -1}, {+1, 0}, {+1, +1}},   // right
    {{+1, 0}, {0, +1}, {+1, +1}},    // bottom right
};

// The sample at `offset` from the current position, `step` bytes a pixel.
const std::uint8_t* neighbour(const ReliefWindow& window, Offset offset, int step) {
  const std::uint8_t* row = offset.row < 0 ? window.above : offset.row > 0 ? window.below : window.middle;
  return row + offset.column * step;
}

// The six sample pointers of a light position: near side, then far side.
struct Sides {
  const std::uint8_t *near0, *near1, *near2, *far0, *far1, *far2;
};

Sides sidesOf(int lightPosition, const ReliefWindow& window, int step) {
  const Offset* near = nearSide[lightPosition];
  auto mirrored = [](Offset offset) { return Offset{-offset.column, -offset.row}; };
  return {neighbour(window, near[0], step),           neighbour(window, near[1], step),
          neighbour(window, near[2], step),           neighbour(window, mirrored(near[0]), step),
          neighbour(window, mirrored(near[1]), step), neighbour(window, mirrored(near[2]), step)};
}

std::uint8_t clampToByte(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

float reliefFactor(int relief) {
  if (relief <= 40) return static_cast<float>(static_cast<double>(0.025f) * relief);
  return steepFactors[(relief > 50 ? 50 : relief) - 41];
}

float sliderReliefFactor(int relief) { return sliderFactors[relief < 0 ? 0 : relief > 25 ? 25 : relief]; }

void makeReliefTable(float factor, std::int16_t* table) {
  // i x factor is exact in double, so the 0.5 rounds as in extended precision.
  for (int i = 0; i < reliefTableEntries; ++i) {
    table[i] = static_cast<std::int16_t>(static_cast<double>(i) * factor + 0.5);
  }
}

namespace {

// The lighting loop with the channel count fixed at compile time for grey
// and RGB lines (Channels 0: as many as `channels` says).
template <int Channels>
void lightPixels(const Sides& s, const std::int16_t* table, std::int32_t width, int channels, std::uint8_t* output,
                 const std::uint8_t* image) {
  const int n = Channels > 0 ? Channels : channels;
  for (std::int32_t x = 0; x < width; ++x) {
    const int shade = table[s.far0[x] + s.far1[x] + s.far2[x]] - table[s.near0[x] + s.near1[x] + s.near2[x]];
    for (int c = 0; c < n; ++c) output[x * n + c] = clampToByte(image[x * n + c] + shade);
  }
}

}  // namespace

void reliefLighting(int lightPosition, const std::int16_t* table, std::int32_t width, int channels,
                    const ReliefWindow& heights, std::uint8_t* output, const std::uint8_t* image) {
  if (lightPosition < 0 || lightPosition >= lightPositions) return;
  const Sides s = sidesOf(lightPosition, heights, 1);
  if (channels == 1) {
    lightPixels<1>(s, table, width, channels, output, image);
  } else if (channels == 3) {
    lightPixels<3>(s, table, width, channels, output, image);
  } else {
    lightPixels<0>(s, table, width, channels, output, image);
  }
}

void directionalRelief(int lightPosition, const std::int16_t* table, std::int32_t width, int bytesPerPixel,
                       const ReliefWindow& window, std::uint8_t* output) {
  if (lightPosition < 0 || lightPosition >= lightPositions) return;
  const Sides s = sidesOf(lightPosition, window, bytesPerPixel);
  const std::int32_t bytes = width * bytesPerPixel;
  for (std::int32_t b = 0; b < bytes; ++b) {
    const int shade = table[s.far0[b] + s.far1[b] + s.far2[b]] - table[s.near0[b] + s.near1[b] + s.near2[b]];
    output[b] = clampToByte(window.middle[b] + shade);
  }
}

}  // namespace tessary
