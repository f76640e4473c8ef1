// Draws the seven frames of the busy cursor, a turning globe, as 32 x 32
// monochrome cursor files globe1.cur ... globe7.cur.
//
//   make_cursors OUTDIR
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Rows are written without padding, and kSize / 8 bytes make up a row. So this must stay a
// multiple of 32 for each row to fill whole four-byte units.
constexpr int kSize = 32;
constexpr double kPi = 3.14159265358979323846;

// In cursorFile, white sets the colour-mask bit and transparent sets the transparency-mask bit.
// Black sets neither, so it shows palette entry 0.
enum Pixel { transparent, white, black };

using Frame = std::vector<std::vector<Pixel>>;

Frame drawGlobe(int frame) {
  // A pixel whose centre lies within radius of the centre belongs to the disc, and the outer 1.2
  // pixels of the disc become the black rim. Pixel (15, 1) lies exactly 14 away and is black;
  // pixel (15, 0) lies 15 away and stays transparent.
  const double centre = 15.5, radius = 14.0;
  Frame pixels(kSize, std::vector<Pixel>(kSize, transparent));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
      double distance = std::sqrt(dx * dx + dy * dy);
      if (distance <= radius) pixels[y][x] = distance > radius - 1.2 ? black : white;
    }
  }
  auto plot = [&](double x, double y) {
    int px = static_cast<int>(std::floor(centre + x)), py = static_cast<int>(std::floor(centre + y));
    if (px >= 0 && px < kSize && py >= 0 && py < kSize) pixels[py][px] = black;
  };
  // Three meridians 60 degrees apart turn by a seventh of that per frame.
  for (int k = 0; k < 3; ++k) {
    // Meridians are 60 degrees apart and each frame adds a seventh of that. After seven frames
    // they sit where frame 0 had them, so the animation loops without a jump.
    double longitude = k * kPi / 3 + frame * kPi / 21;
    for (double latitude = -kPi / 2; latitude <= kPi / 2; latitude += 0.01) {
      double x = radius * std::cos(latitude) * std::sin(longitude - kPi / 2);
      // The test depends only on longitude, so a meridian is drawn whole or not at all, and those
      // on the far side stay hidden.
      if (std::cos(longitude - kPi / 2) >= 0) plot(x, radius * std::sin(latitude));
    }
  }
  for (double latitude : {-kPi / 5, 0.0, kPi / 5}) {
    double y = radius * std::sin(latitude), half = radius * std::cos(latitude);
    // Each parallel is a horizontal chord at radius sin(latitude), reaching radius cos(latitude)
    // to each side. For 36 degrees that is about 8.2 pixels off the equator and 11.3 pixels each
    // way.
    for (double x = -half; x <= half; x += 0.25) plot(x, y);
  }
  return pixels;
}

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A 1-bit cursor: header, directory entry, bitmap header, two-colour palette,
// colour mask and transparency mask, rows bottom-up.
std::string cursorFile(const Frame& pixels) {
  const unsigned maskBytes = kSize * kSize / 8;
  std::string image;
  put32(image, 40);
  put32(image, kSize);
  // Twice the cursor height, because the bitmap holds the colour mask and the transparency mask
  // one above the other.
  put32(image, kSize * 2);
  put16(image, 1);
  put16(image, 1);
  put32(image, 0);
  put32(image, maskBytes * 2);
  put32(image, 0);
  put32(image, 0);
  put32(image, 2);
  put32(image, 0);
  put32(image, 0x000000);
  put32(image, 0xFFFFFF);
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = kSize - 1; y >= 0; --y) {
      for (int byte = 0; byte < kSize / 8; ++byte) {
        unsigned bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
          Pixel p = pixels[y][byte * 8 + bit];
          bool set = pass == 0 ? p == white : p == transparent;
          bits |= (set ? 1u : 0u) << (7 - bit);
        }
        image += static_cast<char>(bits);
      }
    }
  }
  std::string file;
  put16(file, 0);
  put16(file, 2);
  put16(file, 1);
  file += static_cast<char>(kSize);
  file += static_cast<char>(kSize);
  file += '\0';
  file += '\0';
  // The hot spot is pixel (15, 15), at the globe's centre.
  put16(file, 15);
  put16(file, 15);
  put32(file, static_cast<std::uint32_t>(image.size()));
  // Offset of the bitmap: the 6-byte header plus the one 16-byte directory entry.
  put32(file, 22);
  return file + image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_cursors OUTDIR\n";
    return 2;
  }
  for (int frame = 0; frame < 7; ++frame) {
    std::string name = std::string(argv[1]) + "/globe" + std::to_string(frame + 1) + ".cur";
    std::ofstream out(name, std::ios::binary);
    out << cursorFile(drawGlobe(frame));
    if (!out) {
      std::cerr << "make_cursors: cannot write " << name << "\n";
      return 1;
    }
  }
  return 0;
}
