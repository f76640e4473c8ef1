// The height map of the texture family: one of four built-in textures or a
// TIFF file, loaded at the start of every run, scaled, and handed out line by
// line tiled over the image.
#pragma once

#include <cstdint>

#include "core/row_stage.h"

namespace tessary {

enum TextureType : std::int16_t {
  textureBrick = 0,
  textureBurlap = 1,
  textureCanvas = 2,
  textureSandstone = 3,
  textureFile = 4,  // the file named by the live texture path
};

// Chooses what the next loadTexture loads, and at what scaling (percent).
void selectTexture(std::int16_t type, std::int16_t scaling);

// Loads the selected texture. Returns 0, or 1 after showing message 300,
// 320 or 321 and releasing everything.
int loadTexture();

// Fills `length` bytes with height map row imageRow mod its height, repeated
// from the line's first byte; every value becomes 255 - value with invert.
void fillTextureLine(std::uint8_t* line, std::int32_t length, std::int32_t imageRow, bool invert);

// Frees whatever is held; harmless when nothing is.
void releaseTexture();

// The size of the loaded height map.
std::int32_t textureWidth();
std::int32_t textureHeight();

// The tiled texture as the first stage of an effect's row chain: one line
// for every row of the filtered rectangle.
class TextureRows : public RowStage {
 public:
  void start(std::int32_t firstRow, std::int32_t endRow) { startStage(firstRow, endRow); }
  // Fills `line` with the next row's texture and returns true, or returns
  // false once every row has been handed out. Sets `produced`.
  bool next(std::uint8_t* line, std::int32_t length, bool invert);
};

}  // namespace tessary
