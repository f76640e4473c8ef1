/*
 * Labels connected pieces by union-find over Region records in a chunked store, writing 3-byte
 * labels into the rows. labelRow must run on every row top-down, as each row links to the labels
 * above it; then resolveRow runs on every row, computeColours once, and paintRow on every row,
 * which overwrites each label with its root's mean colour.
 */
#include "effects/pribel/regions.h"

namespace tessary {
namespace {

// Three bytes, low first: labels go up to 2^24 - 1.
std::uint32_t labelAt(const std::uint8_t* labels, int x) {
  const std::uint8_t* p = labels + 3 * x;
  return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
}

void putLabel(std::uint8_t* labels, int x, std::uint32_t label) {
  std::uint8_t* p = labels + 3 * x;
  p[0] = static_cast<std::uint8_t>(label);
  p[1] = static_cast<std::uint8_t>(label >> 8);
  p[2] = static_cast<std::uint8_t>(label >> 16);
}

}  // namespace

// Follows parent links to a region that is its own parent; links are never shortened, so the cost
// grows with the chain's length.
std::uint32_t Regions::rootOf(std::uint32_t label) const {
  while (store_[static_cast<std::int32_t>(label)].parent != label) label = store_[static_cast<std::int32_t>(label)].parent;
  return label;
}

std::int16_t Regions::labelRow(const std::uint8_t* levels, const std::uint8_t* previousLevels, const std::uint8_t* rgb,
                               const std::uint8_t* previousLabels, std::uint8_t* labels, int W) {
  for (int x = 0; x < W; ++x) {
    const std::uint8_t v = levels[x];
    std::uint32_t roots[4];
    int n = 0;
    if (x > 0 && levels[x - 1] == v) roots[n++] = rootOf(labelAt(labels, x - 1));
    if (previousLevels != nullptr) {
      if (x > 0 && previousLevels[x - 1] == v) roots[n++] = rootOf(labelAt(previousLabels, x - 1));
      if (previousLevels[x] == v) roots[n++] = rootOf(labelAt(previousLabels, x));
      if (x + 1 < W && previousLevels[x + 1] == v) roots[n++] = rootOf(labelAt(previousLabels, x + 1));
    }
    const std::uint8_t* colour = rgb + 3 * x;
    // Example: levels 5 5 on the first row give region 0 with count 2; below them, levels 7 5 give
    // pixel 0 a new region 1 and join pixel 1 to root 0 through its north-west and north
    // neighbours.
    if (n == 0) {
      std::int16_t result = 0;
      // Read before append, so the new region's number is its index and it starts as its own
      // parent.
      const auto index = static_cast<std::uint32_t>(store_.count());
      Region* region = store_.append(result);
      if (region == nullptr) return result;
      *region = Region{1, index, {colour[0], colour[1], colour[2]}, {0, 0, 0}};
      putLabel(labels, x, index);
      continue;
    }
    // The smallest root takes the pixel's count and colour, and every other neighbouring root is
    // linked under it.
    std::uint32_t m = roots[0];
    for (int i = 1; i < n; ++i) {
      if (roots[i] < m) m = roots[i];
    }
    Region& region = store_[static_cast<std::int32_t>(m)];
    ++region.count;
    for (int c = 0; c < 3; ++c) region.sum[c] += colour[c];
    for (int i = 0; i < n; ++i) store_[static_cast<std::int32_t>(roots[i])].parent = m;
    putLabel(labels, x, m);
  }
  return 0;
}

// A row handed back by the host holds the labels written into it; any other
// number is left alone here and painted black.
void Regions::resolveRow(std::uint8_t* labels, int W) const {
  const auto count = static_cast<std::uint32_t>(store_.count());
  for (int x = 0; x < W; ++x) {
    const std::uint32_t label = labelAt(labels, x);
    if (label < count) putLabel(labels, x, rootOf(label));
  }
}

// Merged regions hand their pixels on to the region that took them in,
// which always has a smaller number, so one pass from the last region down
// gathers every root's pixels.
void Regions::computeColours() {
  for (std::int32_t i = store_.count() - 1; i >= 0; --i) {
    Region& region = store_[i];
    if (region.parent != static_cast<std::uint32_t>(i)) {
      Region& parent = store_[static_cast<std::int32_t>(region.parent)];
      parent.count += region.count;
      for (int c = 0; c < 3; ++c) parent.sum[c] += region.sum[c];
    } else {
      for (int c = 0; c < 3; ++c) {
        // Integer division truncates: a sum of 10 over 3 pixels gives 3.
        region.mean[c] = static_cast<std::uint8_t>(region.count == 0 ? 0 : region.sum[c] / region.count);
      }
    }
  }
}

void Regions::paintRow(std::uint8_t* row, int W) const {
  const auto count = static_cast<std::uint32_t>(store_.count());
  for (int x = 0; x < W; ++x) {
    const std::uint32_t label = labelAt(row, x);
    // Each pixel's label bytes are read before those same bytes take R, G and B, so the row
    // changes from labels to colours in place.
    for (int c = 0; c < 3; ++c) row[3 * x + c] = label < count ? store_[static_cast<std::int32_t>(label)].mean[c] : 0;
  }
}

}  // namespace tessary
