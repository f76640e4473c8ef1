// The level map: one byte per pixel of the filtered area, H rows of W bytes
// held in blocks of at most 64000 bytes, with a table of row addresses.
#pragma once

#include <cstdint>

namespace tessary {

struct LevelMap {
  std::int32_t width = 0, height = 0;
  std::uint8_t** rows = nullptr;    // the address of every row
  std::uint8_t** blocks = nullptr;  // the blocks that hold them
  std::int32_t blockCount = 0;
};

// Allocates the rows of a width x height map; false (with nothing left
// allocated) when memory runs out.
bool allocateLevelMap(LevelMap& map, std::int32_t width, std::int32_t height);
void freeLevelMap(LevelMap& map);

// Every byte 0, row by row: 0, or 1 on cancel.
std::int16_t clearMap(LevelMap& map);
// Every byte 255 where it is at least 1, else 0, row by row: 0, or 1 on cancel.
std::int16_t binariseMap(LevelMap& map);

}  // namespace tessary
