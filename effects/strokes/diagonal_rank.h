// The diagonal rank filter: at every pixel, a rank statistic of the pixels on
// a short 45-degree band through it, so that the image is smeared into
// slanted strokes. The band is L window rows long and n pixels wide; it is
// read from the ring of a row window (ringRows L, halfRows floor(L/2),
// halfCols bandMargin(L, n)) in which image row y lives in slot
// (y - rect.top) mod L.
#pragma once

#include <cstdint>

#include "core/filter_record.h"

namespace tessary {

constexpr int maxBandLength = 50;
constexpr int maxBandWidth = 3;

// Direction 0: rows below the centre are taken further left (lower left to
// upper right). Direction 1: rows below the centre are taken further right.
enum BandDirection : int { bandRising = 0, bandFalling = 1 };

// The mirrored pixels a band row needs on each side: floor(L/2) + floor(n/2).
int bandMargin(int L, int n);

// starts[i] = the padded column (in pixels) where ring slot i's band row
// begins for output pixel 0 of row readyRow - 1, i = 0 ... L - 1; pixel x
// reads columns starts[i] + x ... starts[i] + x + n - 1.
void bandStarts(int L, int direction, const Rect16& rect, std::int32_t readyRow, int* starts);

// out[x] = the smallest v with at least r of the L x n band values of pixel x
// at or below it (L <= 50, n <= 3, 1 <= r <= L n), for W grey pixels;
// readyRow is the window's ready counter, one past the row produced. Returns 1.
int diagonalRank(int L, int n, int direction, int r, int W, const Rect16& rect, std::int32_t readyRow,
                 std::uint8_t* out, const std::uint8_t* const* ring);
// The same for W interleaved RGB pixels, each channel on its own.
int diagonalRankRgb(int L, int n, int direction, int r, int W, const Rect16& rect, std::int32_t readyRow,
                    std::uint8_t* out, const std::uint8_t* const* ring);

// b[i] = (a[i] + b[i]) >> 1 for the `length` bytes (halves round down). Returns 1.
int pairAverage(const std::uint8_t* a, std::uint8_t* b, int length);

namespace test {
// Keeps the rank filters to the SSE2 code even where AVX2 is available.
void limitRankToSse2(bool limit);
}  // namespace test

}  // namespace tessary
