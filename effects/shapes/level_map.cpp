/*
 * Allocates, frees and sweeps the level map. Its rows are carved out of blocks of at most 64000
 * bytes, and a row table points into them, so callers index map.rows[y][x] without knowing the
 * blocks. freeLevelMap resets the struct to empty, so it works on a map that is empty or only
 * partly allocated, and allocateLevelMap calls it first. Both sweeps share one row loop that steps
 * the progress and stops on cancel.
 */
#include "effects/shapes/level_map.h"

#include <algorithm>
#include <cstring>

#include "core/filter_record.h"
#include "core/memory.h"
#include "core/progress.h"

namespace tessary {
namespace {

constexpr std::int32_t mapBlockBytes = 64000;

// Runs `step` over every row with progress and a cancel check after each.
template <class Step>
std::int16_t eachRow(LevelMap& map, Step step) {
  for (std::int32_t y = 0; y < map.height; ++y) {
    step(map.rows[y]);
    stepProgress();
    if (checkAbort()) return resultStop;
  }
  return 0;
}

}  // namespace

bool allocateLevelMap(LevelMap& map, std::int32_t width, std::int32_t height) {
  freeLevelMap(map);
  // Rows per block is 64000 / width, at least 1 and at most height. For example, width 300 and
  // height 500 give 213, so there are (500 + 212) / 213 = 3 blocks of 213, 213 and 74 rows.
  const std::int32_t rowsPerBlock = std::min(std::max(mapBlockBytes / width, std::int32_t{1}), height);
  const std::int32_t blockCount = (height + rowsPerBlock - 1) / rowsPerBlock;
  map.width = width;
  map.height = height;
  map.rows = static_cast<std::uint8_t**>(allocateBlock(height * static_cast<std::int32_t>(sizeof(std::uint8_t*))));
  map.blocks =
      static_cast<std::uint8_t**>(allocateBlock(blockCount * static_cast<std::int32_t>(sizeof(std::uint8_t*))));
  if (map.rows == nullptr || map.blocks == nullptr) {
    freeLevelMap(map);
    return false;
  }
  for (std::int32_t b = 0; b < blockCount; ++b) {
    const std::int32_t first = b * rowsPerBlock, count = std::min(rowsPerBlock, height - first);
    map.blocks[b] = static_cast<std::uint8_t*>(allocateBlock(count * width));
    if (map.blocks[b] == nullptr) {
      freeLevelMap(map);
      return false;
    }
    // Counts only the blocks actually obtained, so a failure part way lets freeLevelMap free just
    // those.
    ++map.blockCount;
    for (std::int32_t i = 0; i < count; ++i) map.rows[first + i] = map.blocks[b] + i * width;
  }
  return true;
}

void freeLevelMap(LevelMap& map) {
  if (map.blocks != nullptr) {
    for (std::int32_t b = map.blockCount - 1; b >= 0; --b) freeBlock(map.blocks[b]);
  }
  freeBlock(map.blocks);
  freeBlock(map.rows);
  map = LevelMap{};
}

std::int16_t clearMap(LevelMap& map) {
  const std::size_t W = static_cast<std::size_t>(map.width);
  return eachRow(map, [W](std::uint8_t* row) { std::memset(row, 0, W); });
}

std::int16_t binariseMap(LevelMap& map) {
  const std::int32_t W = map.width;
  return eachRow(map, [W](std::uint8_t* row) {
    for (std::int32_t x = 0; x < W; ++x) row[x] = row[x] != 0 ? 255 : 0;
  });
}

}  // namespace tessary
