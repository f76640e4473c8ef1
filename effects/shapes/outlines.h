// The shape engine's outlines: tracing the outer and hole outlines of every
// region of a level map, keeping a subset of each outline's points, and
// filling the kept polygons back into the map, holes subtracted.
#pragma once

#include <cstdint>

#include "effects/shapes/chunked_store.h"
#include "effects/shapes/level_map.h"

namespace tessary {

enum OutlineKind : std::int32_t { outerOutline = 1, holeOutline = 2 };

struct Outline {
  std::int32_t pointCount, keptCount, firstPoint, kind;
};
static_assert(sizeof(Outline) == 16);

struct OutlinePoint {
  std::int16_t x, y, keep;
};
static_assert(sizeof(OutlinePoint) == 6);

// The outlines of one level and their points, held while the level's
// shapes are made.
struct Shapes {
  ChunkedStore<Outline> outlines;
  ChunkedStore<OutlinePoint> points;
};

// Allocates both stores' tables: 0 or -108 (nothing left allocated).
std::int16_t openShapes(Shapes& shapes);
void releaseShapes(Shapes& shapes);

// Traces every outline of the set pixels (non-zero bytes) of the map, marking
// the run ends it visits. Returns 0, 1 (cancelled, or a store is full and
// message 324 was shown) or -108.
std::int16_t traceOutlines(LevelMap& map, Shapes& shapes);
// Keeps every 2^S-th point of each outline long enough to survive, and with
// Edge Fidelity F of 2 or 3 the points turning more than 80 or 40 degrees.
// Progress spreads over `progressSteps`. Returns 0 or 1 (cancelled).
std::int16_t simplifyOutlines(Shapes& shapes, int S, int F, std::int32_t progressSteps);
// Fills the kept polygons of the outlines of one kind: outer outlines add
// one to the bytes they cover, hole outlines take one away. Returns 0, 1
// (cancelled) or -108.
std::int16_t fillOutlines(LevelMap& map, const Shapes& shapes, OutlineKind kind);

}  // namespace tessary
