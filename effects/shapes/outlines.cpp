/*
 * Traces the outlines of the non-zero regions of a level map into two chunked stores, marks which
 * of their points to keep, and scan-fills the kept points back into the map as polygons. Each
 * trace appends its points one after another, so an outline's points run contiguously from
 * firstPoint. Tracing ORs run-end marks into the map's bytes, and those marks decide which pixels
 * may still start a trace. fillOutlines uses only the points and keptCount that simplifyOutlines
 * set, and outer and hole outlines are filled by separate calls.
 */
#include "effects/shapes/outlines.h"

#include <algorithm>
#include <cstdlib>

#include "core/filter_record.h"
#include "core/memory.h"
#include "core/progress.h"
#include "effects/shapes/polygon_fill.h"
#include "effects/shapes/turn_angle.h"

namespace tessary {
namespace {

// Neighbour directions 0 ... 7 run counter-clockwise on the screen from east.
constexpr int stepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int stepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int east = 0, north = 2, west = 4, south = 6;
// Marks ORed into set pixels: visited as the left or the right end of a run.
constexpr std::uint8_t leftEndMark = 2, rightEndMark = 4;

class Tracer {
 public:
  Tracer(LevelMap& map, Shapes& shapes) : map_(map), shapes_(shapes) {}

  bool isSet(int x, int y) const {
    return x >= 0 && y >= 0 && x < map_.width && y < map_.height && map_.rows[y][x] != 0;
  }
  bool isSet(int x, int y, int direction) const { return isSet(x + stepX[direction], y + stepY[direction]); }

  // Follows the outline from (x0, y0) until it comes back there.
  std::int16_t trace(int x0, int y0, OutlineKind kind) {
    std::int16_t result = 0;
    Outline* outline = shapes_.outlines.append(result);
    if (outline == nullptr) return result;
    *outline = Outline{0, 0, shapes_.points.count(), kind};
    std::int32_t count = 0;
    int x = x0, y = y0, d = kind == outerOutline ? south : north;
    if (!appendPoint(x, y, count, result)) return result;
    do {
      bool moved = false;
      for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        // Each step first tries the front-right diagonal (d - 1 mod 8, clockwise on screen), then
        // straight ahead, then the front-left diagonal; a move to the front-right also turns 90
        // degrees right. If none is set, it turns 90 degrees left and tries again.
        const int right = (d + 7) & 7, left = (d + 1) & 7;
        if (isSet(x, y, right)) {
          x += stepX[right], y += stepY[right];
          d = (d + 6) & 7;
          moved = true;
        } else if (isSet(x, y, d)) {
          x += stepX[d], y += stepY[d];
          moved = true;
        } else if (isSet(x, y, left)) {
          x += stepX[left], y += stepY[left];
          moved = true;
        } else {
          d = (d + 2) & 7;
        }
      }
      // Three tries cover seven neighbours, all but the one 90 degrees right of the starting
      // direction. At the start that is the west neighbour of an outer start or the east neighbour
      // of a hole start, and both are unset. A lone pixel therefore ends with count 1 and
      // pointCount 0.
      if (!moved) break;  // a pixel on its own
      if (!appendPoint(x, y, count, result)) return result;
    } while (x != x0 || y != y0);
    outline->pointCount = count - 1;  // the start was appended again at the end
    return 0;
  }

 private:
  bool appendPoint(int x, int y, std::int32_t& count, std::int16_t& result) {
    OutlinePoint* point = shapes_.points.append(result);
    if (point == nullptr) return false;
    *point = OutlinePoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0};
    ++count;
    std::uint8_t& pixel = map_.rows[y][x];
    // These marks mean this run end already lies on a traced outline. They are ORed onto a
    // non-zero byte, so the pixel stays set.
    if (!isSet(x, y, west)) pixel |= leftEndMark;
    if (!isSet(x, y, east)) pixel |= rightEndMark;
    return true;
  }

  LevelMap& map_;
  Shapes& shapes_;
};

// Measures the turn from the point turnReach (11) places back to the one 11 places on, wrapping
// round the closed outline; with n 40 and j 3, P is point 32 and R is point 14. It is called only
// for outlines of at least 23 points, so j - 11 + n never goes negative. A point that is already
// kept is not counted again.
void keepCorners(const Shapes& shapes, Outline& outline, int limit) {
  const std::int32_t n = outline.pointCount, first = outline.firstPoint;
  for (std::int32_t j = 0; j < n; ++j) {
    OutlinePoint& Q = shapes.points[first + j];
    const OutlinePoint& P = shapes.points[first + (j - turnReach + n) % n];
    const OutlinePoint& R = shapes.points[first + (j + turnReach) % n];
    if (std::abs(turnAngle(P, Q, R)) > limit && Q.keep == 0) {
      Q.keep = 1;
      ++outline.keptCount;
    }
  }
}

// Each loop over the outlines advances the progress by `steps` in all, at
// once when there are no outlines.
void startOutlineProgress(std::int32_t count, std::int32_t steps) {
  startScaledProgress(count, steps);
  if (count > 0) return;
  for (std::int32_t i = 0; i < steps; ++i) stepProgress();
}

}  // namespace

// If the outline store fails to open, the point store is not tried; either failure releases both.
std::int16_t openShapes(Shapes& shapes) {
  if (shapes.outlines.open() && shapes.points.open()) return 0;
  releaseShapes(shapes);
  return resultOutOfMemory;
}

void releaseShapes(Shapes& shapes) {
  shapes.points.release();
  shapes.outlines.release();
}

std::int16_t traceOutlines(LevelMap& map, Shapes& shapes) {
  Tracer tracer(map, shapes);
  for (int y = 0; y < map.height; ++y) {
    const std::uint8_t* row = map.rows[y];
    for (int x = 0; x < map.width; ++x) {
      const std::uint8_t pixel = row[x];
      if (pixel == 0) continue;
      std::int16_t result = 0;
      // Rows are scanned top to bottom, so a region's first pixel met is a run's left end with no
      // set west neighbour, and it starts an outer outline. A right end that no trace has visited
      // starts a hole outline. The marks left by a trace keep its other run ends from starting it
      // again.
      if ((pixel & leftEndMark) == 0 && !tracer.isSet(x - 1, y)) {
        result = tracer.trace(x, y, outerOutline);
      } else if ((pixel & rightEndMark) == 0 && !tracer.isSet(x + 1, y)) {
        result = tracer.trace(x, y, holeOutline);
      }
      if (result != 0) return result;
    }
    stepProgress();
    if (checkAbort()) return resultStop;
  }
  return 0;
}

std::int16_t simplifyOutlines(Shapes& shapes, int S, int F, std::int32_t progressSteps) {
  // The keep stride c is 2^S. S 3 keeps every 8th point of outlines of at least max(17, 23) = 23
  // points; S 4 keeps every 16th of outlines of at least 33. Shorter outlines keep nothing, so
  // they are never filled.
  const std::int32_t c = std::int32_t{1} << S;
  const std::int32_t shortest = std::max(2 * c + 1, std::int32_t{23});
  const std::int32_t count = shapes.outlines.count();
  startOutlineProgress(count, progressSteps);
  for (std::int32_t i = 0; i < count; ++i) {
    Outline& outline = shapes.outlines[i];
    // Reset here so that a skipped outline ends with keptCount 0, which fillOutlines passes over.
    outline.keptCount = 0;
    if (outline.pointCount >= shortest) {
      // Point 0 is always kept. For example, 50 points with c 8 keep points 0, 8, ..., 48, which
      // is seven points.
      for (std::int32_t j = 0; j < outline.pointCount; j += c) {
        shapes.points[outline.firstPoint + j].keep = 1;
        ++outline.keptCount;
      }
      // F 2 keeps turns over 80 degrees; any F above 2 keeps turns over 40 degrees.
      if (F >= 2) keepCorners(shapes, outline, F == 2 ? 80 : 40);
    }
    stepScaledProgress();
    if (checkAbort()) return resultStop;
  }
  return 0;
}

std::int16_t fillOutlines(LevelMap& map, const Shapes& shapes, OutlineKind kind) {
  const ClipRect clip{0, 0, map.width - 1, map.height - 1};
  // Outer polygons raise every byte they cover by one and hole polygons lower it by one.
  // Subtraction stops at 0.
  const SpanOperation operation = kind == outerOutline ? SpanOperation::add : SpanOperation::subtract;
  const std::int32_t count = shapes.outlines.count();
  // The map's height in progress steps is spread over all outlines, whichever kind this call
  // fills.
  startOutlineProgress(count, map.height);
  for (std::int32_t i = 0; i < count; ++i) {
    const Outline& outline = shapes.outlines[i];
    if (outline.kind == kind && outline.keptCount > 0) {
      auto* vertices = static_cast<Vertex*>(allocateBlock(outline.keptCount * static_cast<std::int32_t>(sizeof(Vertex))));
      if (vertices == nullptr) return resultOutOfMemory;
      std::int32_t n = 0;
      // The loop stops once n reaches keptCount, so the vertex array sized from keptCount is never
      // overrun.
      for (std::int32_t j = 0; j < outline.pointCount && n < outline.keptCount; ++j) {
        const OutlinePoint& point = shapes.points[outline.firstPoint + j];
        if (point.keep != 0) vertices[n++] = Vertex{point.x, point.y};
      }
      // A result of 1 means fillPolygon's own working memory could not be had. The vertices are
      // freed before either return.
      const int failed = fillPolygon(n, vertices, clip, map, operation);
      freeBlock(vertices);
      if (failed != 0) return resultOutOfMemory;
    }
    stepScaledProgress();
    if (checkAbort()) return resultStop;
  }
  return 0;
}

}  // namespace tessary
