// Fennow: sprayed, streaky strokes in one of four directions. Every output
// pixel takes its colour from a randomly displaced source position; the
// field of positions is then rank-filtered (a median, in effect) along the
// stroke direction, so that neighbouring pixels along a stroke fetch from
// neighbouring source positions and the spray runs together into streaks.
// The whole area is collected first, since a position may lie far from its
// output row.
#include "effects/fennow/fennow.h"

#include <algorithm>
#include <cstdint>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "effects/fennow/positions.h"
#include "effects/strokes/diagonal_rank.h"
#include "imageops/tables.h"

namespace tessary {
namespace {

enum Direction { rightDiagonal = 0, horizontal = 1, leftDiagonal = 2, vertical = 3 };

// The spray factor of each Spray Radius: 0.06 to 0.40 in steps of 0.02, then
// eight wider steps.
constexpr float sprayFactors[26] = {0.06f, 0.08f, 0.10f, 0.12f, 0.14f, 0.16f, 0.18f, 0.20f, 0.22f,
                                    0.24f, 0.26f, 0.28f, 0.30f, 0.32f, 0.34f, 0.36f, 0.38f, 0.40f,
                                    0.5f,  0.6f,  0.7f,  0.8f,  1.0f,  1.5f,  2.0f,  2.5f};

struct Fennow {
  // Controls: Stroke Length sets the window length d = length + 3, Stroke
  // Direction the window, Spray Radius the spray factor.
  int length = 0, direction = 0, radius = 0;
  // Derived: the rank k (the lower median of the 3d values); the diagonal
  // band L x n and the rectangular window R x K, the unused one 1 x 1;
  // M, the bins of the position histograms.
  int rank = 0;
  int bandLength = 1, bandWidth = 1, rectRows = 1, rectColumns = 1;
  bool diagonal = false;
  int height = 0, bins = 0;
  RowGeometry rows;

  RowInput input;           // the source rows, collected whole
  RowStage positionRows;    // the sprayed position rows fed to the filter
  RowWindow rectWindow, bandWindow;
  bool producing = false;   // collecting done
  int scatterRow = 0;       // s: position rows drawn so far

  std::uint8_t* outputRow[1] = {};
  std::uint8_t* positionRow[1] = {};
  std::uint8_t* image = nullptr;
  std::uint32_t* histogramX = nullptr;
  std::uint32_t* histogramY = nullptr;
  std::uint8_t scatterTable[256];

  RowWindow& window() { return diagonal ? bandWindow : rectWindow; }
} fennow;

void prepareFennow() {
  fennow.rows = prepareRows();
  rowsNotLocal();  // positions are sprayed from the one generator and fetched from the whole area
  fennow.length = live.sliderValue1;
  fennow.direction = live.sliderValue2;
  fennow.radius = live.sliderValue3;
  const Rect16& area = framework.record->filterRect;
  fennow.height = area.bottom - area.top;
  setProgressTotal(2 * fennow.height);

  const int d = fennow.length + 3;
  fennow.rank = (3 * d + 1) / 2;
  fennow.diagonal = fennow.direction == rightDiagonal || fennow.direction == leftDiagonal;
  fennow.bandLength = fennow.diagonal ? d : 1;
  fennow.bandWidth = fennow.diagonal ? 3 : 1;
  fennow.rectRows = fennow.direction == horizontal ? 3 : fennow.direction == vertical ? d : 1;
  fennow.rectColumns = fennow.direction == horizontal ? d : fennow.direction == vertical ? 3 : 1;

  const int W = fennow.rows.width, H = fennow.height, L = fennow.bandLength, n = fennow.bandWidth;
  const int R = fennow.rectRows, K = fennow.rectColumns;
  fennow.bins = std::max({W, H, 512});
  const int position = sizeof(Position);
  fennow.rectWindow.configure(R / 2, K / 2, R, W, position);
  fennow.bandWindow.configure(L / 2, bandMargin(L, n), L, W, position);
  const std::int64_t need = std::int64_t{H + 1} * fennow.rows.rowBytes +
                            4 * ((W + 2 * (n / 2 + L / 2)) * L + (W + K) * R + 2 * fennow.bins + W);
  framework.record->bufferSpace = static_cast<std::int32_t>(std::min<std::int64_t>(need, INT32_MAX));
}

void finishFennow() {
  freeRows(1, fennow.outputRow);
  freeRows(1, fennow.positionRow);
  freeBlock(fennow.image);
  fennow.image = nullptr;
  fennow.rectWindow.release();
  fennow.bandWindow.release();
  freeBlock(fennow.histogramX);
  freeBlock(fennow.histogramY);
  fennow.histogramX = fennow.histogramY = nullptr;
}

std::uint32_t* allocateHistogram() {
  return static_cast<std::uint32_t*>(allocateBlock(fennow.bins * static_cast<std::int32_t>(sizeof(std::uint32_t))));
}

void startFennow() {
  const int W = fennow.rows.width;
  bool allocated = allocateRows(fennow.outputRow, 1, 0, W, static_cast<std::int16_t>(fennow.rows.planes)) == 0 &&
                   allocateRows(fennow.positionRow, 1, 0, W, sizeof(Position)) == 0;
  if (allocated) {
    // An area beyond what one block can address is out of memory.
    const std::int64_t imageBytes = std::int64_t{fennow.height} * fennow.rows.rowBytes;
    if (imageBytes <= INT32_MAX) fennow.image = static_cast<std::uint8_t*>(allocateBlock(static_cast<std::int32_t>(imageBytes)));
    allocated = fennow.image != nullptr && fennow.rectWindow.allocate() && fennow.bandWindow.allocate();
  }
  if (allocated) {
    fennow.histogramX = allocateHistogram();
    fennow.histogramY = allocateHistogram();
    allocated = fennow.histogramX != nullptr && fennow.histogramY != nullptr;
  }
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  makeGainTable(sprayFactors[fennow.radius], fennow.scatterTable);
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  fennow.input.start();
  fennow.positionRows.startStage(area.top, area.bottom);
  fennow.rectWindow.start(area);
  fennow.bandWindow.start(area);
  fennow.producing = false;
  fennow.scatterRow = 0;
}

// Takes source row y into row y of the collected image.
void collectRow() {
  const std::int32_t y = fennow.input.loadedRow - fennow.input.top;
  fennow.input.take(fennow.image + static_cast<std::size_t>(y) * fennow.rows.rowBytes, fennow.rows.rowBytes);
  stepProgress();
  fennow.producing = fennow.input.finished();
}

// The window's filtered position row: the k-th smallest of each coordinate
// along the band or over the rectangle.
void rankWindowRow(Position* out) {
  const Position* rows[maxBandLength];
  const int W = fennow.rows.width;
  const PositionHistograms histograms{fennow.histogramX, fennow.histogramY, fennow.bins};
  const RowWindow& window = fennow.window();
  const auto positionsOf = [&](int i) { return reinterpret_cast<const Position*>(window.rows()[i]); };
  if (fennow.diagonal) {
    const int L = fennow.bandLength;
    const int bandDirection = fennow.direction == rightDiagonal ? bandRising : bandFalling;
    int starts[maxBandLength];
    bandStarts(L, bandDirection, framework.record->filterRect, window.readyRow, starts);
    for (int i = 0; i < L; ++i) rows[i] = positionsOf(i) + starts[i];
    rankPositions(L, rows, fennow.bandWidth, fennow.rank, W, histograms, out);
  } else {
    for (int i = 0; i < fennow.rectRows; ++i) rows[i] = positionsOf(i);
    rankPositions(fennow.rectRows, rows, fennow.rectColumns, fennow.rank, W, histograms, out);
  }
}

// Collecting: one source row per call. Producing: output row y in call
// H + floor(ringRows / 2) + y.
void continueFennow() {
  if (checkAbort()) {
    framework.runResult = resultStop;
    return;
  }
  if (!fennow.producing) {
    collectRow();
    return;
  }
  auto* positions = reinterpret_cast<Position*>(fennow.positionRow[0]);
  const int W = fennow.rows.width;
  // Sprayed positions of row s, drawn in every call, the ring still taking
  // them while s is an image row.
  scatterPositions(fennow.scatterRow++, W, fennow.bins, fennow.scatterTable, positions);
  fennow.positionRows.pass(fennow.positionRows.loadedRow < fennow.positionRows.bottom);
  // The positions ranked along the stroke (floor(ringRows / 2) rows behind),
  // then the source pixels they name.
  if (fennow.window().feed(fennow.positionRows, fennow.positionRow[0])) {
    rankWindowRow(positions);
    samplePositions(positions, W, fennow.height, fennow.rows.planes, fennow.image, fennow.outputRow[0]);
    writeOutputRow(fennow.outputRow[0], fennow.rows.rowBytes);
  }
}

}  // namespace

const Effect fennowEffect{effectConstants("fennow"), configureFromConstants, prepareFennow, startFennow, continueFennow,
                          finishFennow};

}  // namespace tessary
