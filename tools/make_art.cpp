// Draws the collection's bitmaps: the mark (a square of nine mosaic tiles, the
// top row and middle column forming a "T") and the name "Tessary" set in
// tiles of our own pixel font. The dialogs AND the bitmaps onto a white
// background, so white is the transparent colour.
//
//   qm_mark.bmp    36 x 34, 24-bit   the small logo
//   qm_small.bmp  180 x 25, 8-bit    mark and name, for the Effect Settings dialog
//   qm_logo.bmp   488 x 64, 8-bit    mark and name, for the about box
//   qm_image.bmp  488 x 98, 1-bit    a band of dithered tiles around the motto
//
// Integer arithmetic only, so every machine draws the same bytes.
//
//   make_art OUTDIR
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/little_endian.h"

namespace {

struct Colour {
  std::uint8_t r, g, b;
  auto operator<=>(const Colour&) const = default;
};

constexpr Colour white{255, 255, 255}, black{0, 0, 0};
constexpr Colour terracotta{184, 76, 48}, ochre{222, 164, 58}, teal{34, 124, 122}, slate{52, 74, 128};

// Coverage is counted on a 4 x 4 grid of samples per pixel.
constexpr int kSub = 4;

struct Canvas {
  int width, height;
  std::vector<Colour> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, white) {}
  Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }

  // Mixes `colour` into pixel (x, y) by `covered` of kSub * kSub samples.
  void blend(int x, int y, Colour colour, int covered) {
    if (x < 0 || y < 0 || x >= width || y >= height || covered <= 0) return;
    constexpr int all = kSub * kSub;
    Colour& p = at(x, y);
    auto mix = [&](std::uint8_t under, std::uint8_t over) {
      return static_cast<std::uint8_t>((under * (all - covered) + over * covered + all / 2) / all);
    };
    p = {mix(p.r, colour.r), mix(p.g, colour.g), mix(p.b, colour.b)};
  }

  // A tile: a rectangle in sample units (kSub per pixel) with corners
  // rounded by `radius` samples.
  void tile(int left, int top, int right, int bottom, int radius, Colour colour) {
    for (int y = top / kSub; y * kSub < bottom; ++y) {
      for (int x = left / kSub; x * kSub < right; ++x) {
        int covered = 0;
        for (int sy = y * kSub; sy < (y + 1) * kSub; ++sy) {
          for (int sx = x * kSub; sx < (x + 1) * kSub; ++sx) covered += insideRounded(sx, sy, left, top, right, bottom, radius);
        }
        blend(x, y, colour, covered);
      }
    }
  }

  static bool insideRounded(int sx, int sy, int left, int top, int right, int bottom, int radius) {
    if (sx < left || sx >= right || sy < top || sy >= bottom) return false;
    const int cx = std::clamp(sx, left + radius, right - 1 - radius);
    const int cy = std::clamp(sy, top + radius, bottom - 1 - radius);
    const int dx = sx - cx, dy = sy - cy;
    return dx * dx + dy * dy <= radius * radius;
  }
};

// ---- The pixel font: 5 x 9 cells, capitals and ascenders on rows 0-6,
// the x-height on rows 2-6, descenders on rows 7-8. ----
constexpr int kGlyphWidth = 5, kGlyphHeight = 9, kAdvance = 6;

const std::map<char, std::array<const char*, kGlyphHeight>> font = {
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", ".....", "....."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."}},
    {'c', {".....", ".....", ".####", "#....", "#....", "#....", ".####", ".....", "....."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".####", ".....", "....."}},
    {'f', {"..##.", ".#...", "####.", ".#...", ".#...", ".#...", ".#...", ".....", "....."}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##.", ".....", "....."}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

int textWidth(const std::string& text, int cell) { return (static_cast<int>(text.size()) * kAdvance - 1) * cell; }

// Sets `text` at (x, y), each font pixel a tile of `cell` pixels with a
// `gap` of white between tiles (in samples); colourOf picks each letter's colour.
template <typename ColourOf>
void drawText(Canvas& canvas, const std::string& text, int x, int y, int cell, int gap, int radius, ColourOf colourOf) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = font.at(text[i]);
    const int left = x + static_cast<int>(i) * kAdvance * cell;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (glyph[row][column] != '#') continue;
        const int sx = (left + column * cell) * kSub, sy = (y + row * cell) * kSub;
        canvas.tile(sx + gap / 2, sy + gap / 2, sx + cell * kSub - (gap + 1) / 2, sy + cell * kSub - (gap + 1) / 2, radius,
                    colourOf(static_cast<int>(i)));
      }
    }
  }
}

// The mark in the box (x, y, size x size pixels): three by three tiles.
void drawMark(Canvas& canvas, int x, int y, int width, int height) {
  const Colour colours[3][3] = {{terracotta, terracotta, terracotta}, {teal, terracotta, ochre}, {ochre, terracotta, slate}};
  const int gap = std::max(kSub, width * kSub / 16);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const int left = x * kSub + column * width * kSub / 3, right = x * kSub + (column + 1) * width * kSub / 3;
      const int top = y * kSub + row * height * kSub / 3, bottom = y * kSub + (row + 1) * height * kSub / 3;
      canvas.tile(left + gap / 2, top + gap / 2, right - (gap + 1) / 2, bottom - (gap + 1) / 2, gap, colours[row][column]);
    }
  }
}

// ---- BMP files: rows bottom-up, each padded to four bytes. ----
std::string bmpFile(const Canvas& canvas, int bits, const std::vector<Colour>& palette,
                     const std::vector<std::uint8_t>& indexes) {
  const int stride = (canvas.width * bits + 31) / 32 * 4;
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size()) * 4;
  const std::uint32_t offset = 14 + 40 + paletteBytes, imageBytes = static_cast<std::uint32_t>(stride) * canvas.height;
  std::vector<std::uint8_t> file(offset + imageBytes, 0);
  using tessary::putLe16, tessary::putLe32;
  file[0] = 'B';
  file[1] = 'M';
  putLe32(&file[2], offset + imageBytes);
  putLe32(&file[10], offset);
  std::uint8_t* info = &file[14];
  putLe32(info, 40);
  putLe32(info + 4, static_cast<std::uint32_t>(canvas.width));
  putLe32(info + 8, static_cast<std::uint32_t>(canvas.height));
  putLe16(info + 12, 1);
  putLe16(info + 14, static_cast<std::uint32_t>(bits));
  putLe32(info + 20, imageBytes);
  putLe32(info + 24, 2835);  // 72 dots per inch
  putLe32(info + 28, 2835);
  putLe32(info + 32, static_cast<std::uint32_t>(palette.size()));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    file[54 + 4 * i] = palette[i].b;
    file[55 + 4 * i] = palette[i].g;
    file[56 + 4 * i] = palette[i].r;
  }
  for (int y = 0; y < canvas.height; ++y) {
    std::uint8_t* row = &file[offset + static_cast<std::size_t>(canvas.height - 1 - y) * stride];
    for (int x = 0; x < canvas.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * canvas.width + x;
      if (bits == 24) {
        const Colour c = canvas.pixels[at];
        row[3 * x] = c.b;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.r;
      } else if (bits == 8) {
        row[x] = indexes[at];
      } else {
        row[x / 8] |= static_cast<std::uint8_t>(indexes[at] << (7 - x % 8));
      }
    }
  }
  return {file.begin(), file.end()};
}

std::string trueColour(const Canvas& canvas) { return bmpFile(canvas, 24, {}, {}); }

// The canvas's own colours as the palette, in colour order; false when there
// are more than 256.
bool paletted(const Canvas& canvas, std::string& file) {
  std::map<Colour, std::uint8_t> index;
  for (const Colour& c : canvas.pixels) index.emplace(c, 0);
  if (index.size() > 256) return false;
  std::vector<Colour> palette;
  for (auto& [colour, i] : index) {
    i = static_cast<std::uint8_t>(palette.size());
    palette.push_back(colour);
  }
  std::vector<std::uint8_t> indexes;
  for (const Colour& c : canvas.pixels) indexes.push_back(index[c]);
  file = bmpFile(canvas, 8, palette, indexes);
  return true;
}

// Black and white: index 0 black, 1 white.
std::string monochrome(const Canvas& canvas) {
  std::vector<std::uint8_t> indexes;
  for (const Colour& c : canvas.pixels) indexes.push_back(c == black ? 0 : 1);
  return bmpFile(canvas, 1, {black, white}, indexes);
}

// ---- The four pictures ----
const std::string kName = "Tessary";
const std::string kMotto = "nineteen artistic image filters";

Colour letterColour(int letter) { return letter == 0 ? terracotta : slate; }

Canvas smallLogo() {
  Canvas canvas(36, 34);
  drawMark(canvas, 1, 1, 34, 32);
  return canvas;
}

Canvas smallBanner() {
  Canvas canvas(180, 25);
  drawMark(canvas, 1, 1, 23, 23);
  drawText(canvas, kName, 31, 3, 2, 0, 0, letterColour);
  return canvas;
}

Canvas logo() {
  Canvas canvas(488, 64);
  const int cell = 6, markSize = 56;
  const int width = markSize + 16 + textWidth(kName, cell);
  const int left = (canvas.width - width) / 2;
  drawMark(canvas, left, 4, markSize, markSize);
  drawText(canvas, kName, left + markSize + 16, 5, cell, 3, 4, letterColour);
  return canvas;
}

// A band of square tiles, each filled with an ordered dither whose density
// rises and falls along the band, around a white panel holding the motto.
Canvas image() {
  Canvas canvas(488, 98);
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  constexpr int tileSize = 14;
  const int panelWidth = textWidth(kMotto, 2) + 24, panelLeft = (canvas.width - panelWidth) / 2;
  const int panelTop = 31, panelBottom = 67;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const int column = x / tileSize, row = y / tileSize;
      const bool grout = x % tileSize == 0 || y % tileSize == 0;
      const bool panel = x >= panelLeft && x < panelLeft + panelWidth && y >= panelTop && y < panelBottom;
      if (grout || panel) continue;
      // Densities 2..14 of 16, a triangle wave over columns shifted by row.
      const int phase = (column + 2 * row) % 24;
      const int density = 2 + (phase < 12 ? phase : 24 - phase);
      if (bayer[y % 4][x % 4] < density) canvas.at(x, y) = black;
    }
  }
  for (int x = panelLeft; x < panelLeft + panelWidth; ++x) canvas.at(x, panelTop) = canvas.at(x, panelBottom - 1) = black;
  for (int y = panelTop; y < panelBottom; ++y) canvas.at(panelLeft, y) = canvas.at(panelLeft + panelWidth - 1, y) = black;
  drawText(canvas, kMotto, panelLeft + 12, panelTop + 9, 2, 0, 0, [](int) { return black; });
  return canvas;
}

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) std::cerr << "make_art: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_art OUTDIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::string small, large;
  if (!paletted(smallBanner(), small) || !paletted(logo(), large)) {
    std::cerr << "make_art: more than 256 colours in an 8-bit picture\n";
    return 1;
  }
  const bool written = write(dir + "/qm_mark.bmp", trueColour(smallLogo())) && write(dir + "/qm_small.bmp", small) &&
                       write(dir + "/qm_logo.bmp", large) && write(dir + "/qm_image.bmp", monochrome(image()));
  return written ? 0 : 1;
}
