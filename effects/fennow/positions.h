// The field of source positions behind Fennow's strokes: rows of sprayed
// positions, rank-filtered along the stroke direction, then used to fetch
// source pixels from the whole collected image.
#pragma once

#include <cstdint>

namespace tessary {

// The image column and row an output pixel takes its colour from.
struct Position {
  std::uint16_t x, y;
};

// Row s of sprayed positions: each pixel x draws a step for x (x + step on
// an odd draw, x - step on an even one), then one for y about s; the step is
// scatterTable[draw >> 9]. Both are clamped to 0 ... M - 1.
void scatterPositions(int s, int W, int M, const std::uint8_t* scatterTable, Position* row);

// Two M-bin histograms, one per coordinate, that rankPositions fills.
struct PositionHistograms {
  std::uint32_t* x;
  std::uint32_t* y;
  int M;  // coordinates lie in 0 ... M - 1
};

// out[x] = the k-th smallest x and the k-th smallest y of the positions
// rows[i][x] ... rows[i][x + span - 1] over the `count` rows, one coordinate
// independently of the other, by a sliding histogram or, on processors with
// wide vectors and for windows at least as tall as wide, many pixels at once
// without it.
void rankPositions(int count, const Position* const* rows, int span, int k, int W, PositionHistograms histograms,
                   Position* out);

namespace test {
// The forms rankPositions may use: the sliding histogram alone, or also
// sixteen lanes (AVX2) or thirty-two (AVX-512BW) where the processor has them.
enum class RankForm { histogram, lanes16, lanes32 };
// Keeps them to `most`, or to what the processor has if less; returns the
// form now in use.
RankForm limitRankForm(RankForm most);
}  // namespace test

// out = the P bytes of source pixel (x, y) of every position, a position
// beyond the last column (row) mirrored back about it, onto the last column
// (row) when even the mirror lies outside. The image holds H rows of W P bytes.
void samplePositions(const Position* positions, int W, int H, int P, const std::uint8_t* image, std::uint8_t* out);

}  // namespace tessary
