#include "effects/shapes/polygon_fill.h"

#include <algorithm>

#include "core/memory.h"

namespace tessary {
namespace {

// An edge crossing the current row: its crossing x, the step to the next
// row, and the index of its first vertex, which names the edge.
struct ActiveEdge {
  double x, dxdy;
  std::int32_t first;
};

void applySpan(std::uint8_t* row, std::int32_t l, std::int32_t r, SpanOperation operation) {
  if (operation == SpanOperation::add) {
    for (std::int32_t x = l; x <= r; ++x) ++row[x];
  } else {
    for (std::int32_t x = l; x <= r; ++x) row[x] = static_cast<std::uint8_t>(row[x] - (row[x] != 0));
  }
}

class ActiveList {
 public:
  explicit ActiveList(ActiveEdge* edges) : edges_(edges) {}

  // The edge from vertex `first` to `second`, at the middle of row y.
  void add(const Vertex& a, const Vertex& b, std::int32_t first, std::int32_t y) {
    const Vertex& upper = a.y < b.y ? a : b;
    const Vertex& lower = a.y < b.y ? b : a;
    const double dxdy = static_cast<double>(lower.x - upper.x) / static_cast<double>(lower.y - upper.y);
    edges_[count_++] = ActiveEdge{upper.x + dxdy * (static_cast<double>(y - upper.y) + 0.5), dxdy, first};
  }
  void remove(std::int32_t first) {
    for (std::int32_t i = 0; i < count_; ++i) {
      if (edges_[i].first == first) {
        std::copy(edges_ + i + 1, edges_ + count_, edges_ + i);
        --count_;
        return;
      }
    }
  }
  // Ascending x; the list changes little from row to row.
  void sortByX() {
    for (std::int32_t i = 1; i < count_; ++i) {
      const ActiveEdge edge = edges_[i];
      std::int32_t j = i;
      for (; j > 0 && edges_[j - 1].x > edge.x; --j) edges_[j] = edges_[j - 1];
      edges_[j] = edge;
    }
  }
  void fillRow(std::uint8_t* row, const ClipRect& clip, SpanOperation operation) const {
    for (std::int32_t i = 0; i + 1 < count_; i += 2) {
      const std::int32_t l = std::max(static_cast<std::int32_t>(edges_[i].x), clip.left);
      const std::int32_t r = std::min(static_cast<std::int32_t>(edges_[i + 1].x), clip.right);
      if (r >= l) applySpan(row, l, r, operation);
    }
  }
  void stepRow() {
    for (std::int32_t i = 0; i < count_; ++i) edges_[i].x += edges_[i].dxdy;
  }

 private:
  ActiveEdge* edges_;
  std::int32_t count_ = 0;
};

}  // namespace

int fillPolygon(std::int32_t n, const Vertex* vertices, const ClipRect& clip, LevelMap& map, SpanOperation operation) {
  if (n <= 0) return 0;
  auto* order = static_cast<std::int32_t*>(allocateBlock(n * static_cast<std::int32_t>(sizeof(std::int32_t))));
  auto* edges = static_cast<ActiveEdge*>(allocateBlock(n * static_cast<std::int32_t>(sizeof(ActiveEdge))));
  if (order == nullptr || edges == nullptr) {
    freeBlock(order);
    freeBlock(edges);
    return 1;
  }
  for (std::int32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order, order + n, [vertices](std::int32_t a, std::int32_t b) { return vertices[a].y < vertices[b].y; });

  ActiveList active(edges);
  const std::int32_t first = std::max(clip.top, std::int32_t{vertices[order[0]].y});
  const std::int32_t last = std::min(clip.bottom, std::int32_t{vertices[order[n - 1]].y});
  std::int32_t taken = 0;
  for (std::int32_t y = first; y <= last; ++y) {
    // Vertices reached by this row open the edges that run on below it and
    // close the edges that end at it; a level edge never opens.
    for (; taken < n && vertices[order[taken]].y <= y; ++taken) {
      const std::int32_t g = order[taken];
      const std::int32_t before = g == 0 ? n - 1 : g - 1, after = g == n - 1 ? 0 : g + 1;
      if (y < vertices[before].y) {
        active.add(vertices[before], vertices[g], before, y);
      } else {
        active.remove(before);
      }
      if (y < vertices[after].y) {
        active.add(vertices[g], vertices[after], g, y);
      } else {
        active.remove(g);
      }
    }
    active.sortByX();
    active.fillRow(map.rows[y], clip, operation);
    active.stepRow();
  }
  freeBlock(order);
  freeBlock(edges);
  return 0;
}

}  // namespace tessary
