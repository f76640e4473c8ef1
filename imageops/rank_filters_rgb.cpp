#include "imageops/rank_filters_rgb.h"

namespace tessary {

int rankFilterRgb(int R, int K, int k, int W, std::uint8_t* out, const std::uint8_t* const* rows) {
  std::int32_t counts[3][256] = {};
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < 3 * K; j += 3) {
      ++counts[0][rows[r][j]];
      ++counts[1][rows[r][j + 1]];
      ++counts[2][rows[r][j + 2]];
    }
  }
  // Per channel, v is the smallest value with more than k - 1 window values
  // at or below it; below counts the window values smaller than v.
  const int wanted = k - 1;
  int v[3] = {}, below[3] = {};
  for (int c = 0; c < 3; ++c) {
    while (below[c] + counts[c][v[c]] <= wanted) below[c] += counts[c][v[c]++];
    out[c] = static_cast<std::uint8_t>(v[c]);
  }
  for (int x = 1; x < W; ++x) {
    const int leavingAt = 3 * (x - 1), enteringAt = 3 * (x + K - 1);
    for (int r = 0; r < R; ++r) {
      const std::uint8_t* row = rows[r];
      for (int c = 0; c < 3; ++c) {
        const int leaving = row[leavingAt + c], entering = row[enteringAt + c];
        --counts[c][leaving];
        ++counts[c][entering];
        below[c] += (entering < v[c]) - (leaving < v[c]);
      }
    }
    for (int c = 0; c < 3; ++c) {
      const std::int32_t* count = counts[c];
      int value = v[c], under = below[c];
      if (under > wanted) {
        while (under > wanted) under -= count[--value];
      } else {
        while (under + count[value] <= wanted) under += count[value++];
      }
      v[c] = value;
      below[c] = under;
      out[3 * x + c] = static_cast<std::uint8_t>(value);
    }
  }
  return 1;
}

}  // namespace tessary
