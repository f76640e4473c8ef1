// Draws the four built-in textures of the texture family as height maps
// (brick.tif 128 x 120; burlap.tif, canvas.tif, sandstone.tif 128 x 128),
// each tiling without a seam, and writes them in the plug-ins' resource form
// of an uncompressed little-endian TIFF: pixels, resolutions, directory.
// Only exactly rounded arithmetic is used, so every machine draws the same.
//
//   make_textures OUTDIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/little_endian.h"

namespace {

constexpr int kWidth = 128;

struct Map {
  int width, height;
  std::vector<double> heights;
  Map(int w, int h) : width(w), height(h), heights(static_cast<std::size_t>(w) * h, 0.0) {}
  double& at(int x, int y) { return heights[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// A random value in [0, 1) for lattice point (i, j) of the given seed.
double lattice(int i, int j, std::uint32_t seed) {
  return (hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed) >> 8) / 16777216.0;
}

int wrap(int value, int period) { return ((value % period) + period) % period; }

double smooth(double t) { return t * t * (3 - 2 * t); }

// Smooth value noise in [0, 1), repeating every periodX x periodY cells of
// cellX x cellY pixels, sampled at pixel (x, y).
double noise(double x, double y, double cellX, double cellY, int periodX, int periodY, std::uint32_t seed) {
  const double u = x / cellX, v = y / cellY;
  const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
  const double fx = smooth(u - i), fy = smooth(v - j);
  const int i0 = wrap(i, periodX), i1 = wrap(i + 1, periodX), j0 = wrap(j, periodY), j1 = wrap(j + 1, periodY);
  const double top = lattice(i0, j0, seed) + (lattice(i1, j0, seed) - lattice(i0, j0, seed)) * fx;
  const double bottom = lattice(i0, j1, seed) + (lattice(i1, j1, seed) - lattice(i0, j1, seed)) * fx;
  return top + (bottom - top) * fy;
}

// Noise of several octaves over a map of width x height pixels, each octave
// with cells of `cell` pixels halved, dividing the map evenly.
double fractal(const Map& map, int x, int y, int cell, int octaves, std::uint32_t seed) {
  double sum = 0, amplitude = 1, total = 0;
  for (int o = 0; o < octaves && cell >= 1; ++o, cell /= 2, amplitude *= 0.5) {
    sum += amplitude * noise(x, y, cell, cell, map.width / cell, map.height / cell, seed + o);
    total += amplitude;
  }
  return sum / total;
}

// Bricks of 32 x 15 pixels in half-bond, four a course, eight courses, with
// recessed mortar joints and bevelled, slightly uneven faces.
Map drawBrick() {
  Map map(kWidth, 120);
  const int brickWidth = 32, course = 15;
  const double mortarHalf = 1.25, bevel = 2.5;
  for (int y = 0; y < map.height; ++y) {
    const int row = y / course;
    const int shift = row % 2 == 0 ? 0 : brickWidth / 2;
    for (int x = 0; x < map.width; ++x) {
      const int column = wrap(x - shift, kWidth) / brickWidth;
      // Distance to the nearest joint centre, in pixels.
      const double px = wrap(x - shift, kWidth) - column * brickWidth + 0.5;
      const double py = y - row * course + 0.5;
      const double edge = std::min(std::min(px, brickWidth - px), std::min(py, course - py));
      const double face = 0.62 + 0.18 * lattice(wrap(column + row * 7, 64), row, 11) +
                          0.14 * fractal(map, x, y, 8, 3, 20) + 0.06 * lattice(x, y, 21);
      const double mortar = 0.12 + 0.10 * fractal(map, x, y, 4, 2, 30) + 0.05 * lattice(x, y, 31);
      const double rise = std::clamp((edge - mortarHalf) / bevel, 0.0, 1.0);
      double height = mortar + (face - mortar) * smooth(rise);
      // Small chips out of the faces.
      if (rise > 0 && fractal(map, x, y, 4, 2, 40) > 0.78) height -= 0.12;
      map.at(x, y) = height;
    }
  }
  return map;
}

// A plain weave of threads `spacing` pixels apart, `width` thick, each
// passing over one crossing thread and under the next; fibre streaks run
// along the threads and their thickness wanders.
Map drawWeave(int spacing, double threadWidth, double fibre, double wander, std::uint32_t seed) {
  Map map(kWidth, kWidth);
  const int threads = kWidth / spacing;
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const int i = x / spacing, j = y / spacing;
      const double cx = (x % spacing + 0.5) / spacing, cy = (y % spacing + 0.5) / spacing;  // 0 ... 1 in the cell
      double best = 0;
      for (int vertical = 0; vertical < 2; ++vertical) {
        // Across the thread, and along it from the cell's centre.
        const double across = (vertical ? cx : cy) - 0.5, along = (vertical ? cy : cx) - 0.5;
        const int thread = vertical ? i : j;
        const double drift = wander * (noise(vertical ? y : x, thread, spacing * 2.0, 1, threads / 2, threads,
                                             seed + vertical) - 0.5);
        const double half = 0.5 * threadWidth * (1 + drift);
        const double t = std::abs(across - 0.25 * drift) / half;
        if (t >= 1) continue;
        const bool over = (i + j + vertical) % 2 == 0;
        // Over a crossing thread the thread arches up; under it, it dips.
        const double arch = over ? 0.75 + 0.25 * (1 - 4 * along * along) : 0.45 - 0.2 * (1 - 4 * along * along);
        const double streak = noise(vertical ? x : y, vertical ? y : x, 1.0, spacing * 2.0, kWidth, threads / 2,
                                    seed + 10 + vertical);
        const double height = arch * std::sqrt(1 - t * t) * (1 - fibre + fibre * streak);
        best = std::max(best, height);
      }
      map.at(x, y) = best;
    }
  }
  return map;
}

// Grainy stone: several octaves of noise, faint bedding running across, and
// scattered pits where grains have broken out.
Map drawSandstone() {
  Map map(kWidth, kWidth);
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const double body = fractal(map, x, y, 16, 5, 50);
      const double bedding = noise(x, y, 32, 3, 4, 42, 60);
      const double grain = fractal(map, x, y, 2, 2, 70);
      double height = 0.45 * body + 0.15 * bedding + 0.4 * grain;
      if (lattice(x, y, 80) > 0.985) height -= 0.25;
      map.at(x, y) = height;
    }
  }
  return map;
}

// Stretches the heights over 0 ... 255.
std::vector<std::uint8_t> toPixels(const Map& map) {
  const auto [low, high] = std::minmax_element(map.heights.begin(), map.heights.end());
  std::vector<std::uint8_t> pixels(map.heights.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>(std::floor((map.heights[i] - *low) / (*high - *low) * 255 + 0.5));
  }
  return pixels;
}

// Header, pixels in two strips of 78 rows, the two resolutions, then a
// directory of twelve entries. A single SHORT keeps two non-zero filler bytes
// in the unused half of its value field.
std::string resourceTiff(const std::vector<std::uint8_t>& pixels, int height) {
  constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
  constexpr std::uint32_t kRowsPerStrip = 78, kEntries = 12;
  const auto pixelBytes = static_cast<std::uint32_t>(pixels.size());
  const std::uint32_t rationals = 8 + pixelBytes, directory = rationals + 16;
  const std::uint32_t firstStrip = kRowsPerStrip * kWidth;
  std::vector<std::uint8_t> out(directory + 2 + 12 * kEntries + 4, 0);
  out[0] = out[1] = 'I';
  tessary::putLe16(&out[2], 42);
  tessary::putLe32(&out[4], directory);
  std::copy(pixels.begin(), pixels.end(), out.begin() + 8);
  for (std::uint32_t at : {rationals, rationals + 8}) {
    tessary::putLe32(&out[at], 72);
    tessary::putLe32(&out[at + 4], 1);
  }
  tessary::putLe16(&out[directory], kEntries);
  std::uint8_t* entry = &out[directory + 2];
  auto add = [&entry](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    tessary::putLe16(entry, tag);
    tessary::putLe16(entry + 2, type);
    tessary::putLe32(entry + 4, count);
    tessary::putLe32(entry + 8, type == kShort && count == 1 ? value | 0xA55A0000u : value);
    entry += 12;
  };
  add(254, kLong, 1, 0);
  add(256, kShort, 1, kWidth);
  add(257, kShort, 1, static_cast<std::uint32_t>(height));
  add(258, kShort, 1, 8);
  add(259, kShort, 1, 1);
  add(262, kShort, 1, 1);
  add(273, kShort, 2, 8 | (8 + firstStrip) << 16);
  add(277, kShort, 1, 1);
  add(278, kShort, 1, kRowsPerStrip);
  add(279, kShort, 2, firstStrip | (pixelBytes - firstStrip) << 16);
  add(282, kRational, 1, rationals);
  add(283, kRational, 1, rationals + 8);
  return {out.begin(), out.end()};
}

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_textures OUTDIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* file;
    Map map;
  } textures[] = {
      {"brick.tif", drawBrick()},
      {"burlap.tif", drawWeave(8, 0.8, 0.6, 0.7, 100)},
      {"canvas.tif", drawWeave(4, 0.95, 0.2, 0.25, 200)},
      {"sandstone.tif", drawSandstone()},
  };
  for (const auto& texture : textures) {
    if (!write(dir + "/" + texture.file, resourceTiff(toPixels(texture.map), texture.map.height))) {
      std::cerr << "make_textures: cannot write " << dir << "/" << texture.file << "\n";
      return 1;
    }
  }
  return 0;
}
