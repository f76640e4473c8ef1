// Test rows for the window filters: R padded rows of random bytes, and the
// plain list of the values a filter's window covers.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace tessary::testkit {

using Bytes = std::vector<std::uint8_t>;

struct PaddedRows {
  std::vector<Bytes> storage;
  std::vector<const std::uint8_t*> rows;

  // R rows of W + 2 (K / 2) pixels of p bytes, each byte below `limit`.
  PaddedRows(int R, int K, int W, int p, int limit, std::mt19937& random) {
    std::uniform_int_distribution<int> value(0, limit - 1);
    for (int r = 0; r < R; ++r) {
      Bytes row(static_cast<std::size_t>(W + 2 * (K / 2)) * p);
      for (auto& byte : row) byte = static_cast<std::uint8_t>(value(random));
      storage.push_back(row);
    }
    for (const Bytes& row : storage) rows.push_back(row.data());
  }
  explicit PaddedRows(std::vector<Bytes> given) : storage(std::move(given)) {
    for (const Bytes& row : storage) rows.push_back(row.data());
  }

  // Channel c of padded pixels x ... x + K - 1 of every row (p bytes a pixel).
  std::vector<int> window(int K, int x, int p = 1, int c = 0) const {
    std::vector<int> v;
    for (const Bytes& row : storage) {
      for (int j = 0; j < K; ++j) v.push_back(row[static_cast<std::size_t>((x + j) * p + c)]);
    }
    return v;
  }
};

}  // namespace tessary::testkit
