// Scan conversion of one polygon into the level map: every row from the
// polygon's top vertex to the row before its bottom vertex, each span
// between a pair of edge crossings taken at the middle of the row.
#pragma once

#include <cstdint>

#include "effects/shapes/level_map.h"

namespace tessary {

struct Vertex {
  std::int16_t x, y;
};

// Columns and rows a fill may touch, all inclusive.
struct ClipRect {
  std::int32_t left, top, right, bottom;
};

enum class SpanOperation {
  add,       // every byte of the span incremented
  subtract,  // every non-zero byte of the span decremented
};

// Fills the polygon of n vertices (closing from the last back to the first)
// clipped to `clip`. Returns 0, or 1 when its working memory cannot be had.
int fillPolygon(std::int32_t n, const Vertex* vertices, const ClipRect& clip, LevelMap& map, SpanOperation operation);

}  // namespace tessary
