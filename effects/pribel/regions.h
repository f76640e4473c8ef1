// The connected flat pieces of a composed image: pixels of one level grey
// that touch (also only diagonally) form a region, painted with the mean
// source colour of its pixels. Labels are 24-bit region numbers, low byte
// first, three bytes per pixel.
#pragma once

#include <cstdint>

#include "effects/shapes/chunked_store.h"

namespace tessary {

struct Region {
  std::uint32_t count;   // pixels
  std::uint32_t parent;  // the region it was merged into, or itself
  std::uint64_t sum[3];  // of R, G and B (wide enough for any area)
  std::uint8_t mean[3];  // R, G, B
};

class Regions {
 public:
  // Allocates the store's block table; false when it cannot be had.
  bool open() { return store_.open(); }
  void release() { store_.release(); }

  // Labels row r of the map: each pixel joins the roots of its west,
  // north-west, north and north-east neighbours of the same level (the
  // smallest root takes the others in) or starts a region. previousLevels
  // and previousLabels are null on the first row. Returns 0, -108 or 1
  // (the store is full and the message shown).
  std::int16_t labelRow(const std::uint8_t* levels, const std::uint8_t* previousLevels, const std::uint8_t* rgb,
                        const std::uint8_t* previousLabels, std::uint8_t* labels, int W);
  // Every label replaced by its root.
  void resolveRow(std::uint8_t* labels, int W) const;
  // The root regions' mean colours, once every row is labelled.
  void computeColours();
  // Every label replaced by its region's mean colour.
  void paintRow(std::uint8_t* row, int W) const;

  std::int32_t count() const { return store_.count(); }

 private:
  std::uint32_t rootOf(std::uint32_t label) const;

  ChunkedStore<Region> store_;
};

}  // namespace tessary
