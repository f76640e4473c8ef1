// Bramil: broad, flat dabs of colour, as if laid on with a knife. The
// brightness is replaced, one to three times over, by the most frequent
// brightness of a square around each pixel, which breaks the image into flat
// patches with crisp borders. In RGB images the colour comes from a
// box-blurred copy of the image whose HSV value is replaced by that patched
// brightness. A weighted five-point smoothing softens the result.
#include "effects/bramil/bramil.h"

#include <cstring>

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "imageops/colour.h"
#include "imageops/cross_smooth.h"
#include "imageops/row_delay.h"
#include "imageops/row_ops.h"
#include "imageops/window_filters.h"

namespace tessary {
namespace {

constexpr int maxPasses = 3;

struct Bramil {
  // Controls: Stroke Size c is the side of every window (even sides reach one
  // row further below and one column further left); Stroke Detail d gives
  // 4 - d mode passes; Softness s smooths with centre weight 11 - s (none at 0).
  int strokeSize = 0, passes = 0, softness = 0;
  int half = 0;  // floor(c / 2): the rows each window delays
  RowGeometry rows;

  RowInput input;
  RowWindow modeWindows[maxPasses];
  RowWindow colourWindow;                 // RGB: the source colour for the box mean
  RowDelay colourDelays[maxPasses - 1];   // RGB: keep the colour in line with passes 2 and 3
  RowWindow smoothWindow;
  // 0 brightness / each pass's output / result, 2 colour input / box mean,
  // 3 and 4 the colour after one and two delays.
  std::uint8_t* work[6] = {};
} bramil;

bool isRgb() { return bramil.rows.planes == 3; }

void prepareBramil() {
  bramil.rows = prepareRows();
  bramil.strokeSize = live.sliderValue1;
  bramil.passes = 4 - live.sliderValue2;
  bramil.softness = live.sliderValue3;

  const int W = bramil.rows.width, P = bramil.rows.planes, B = bramil.rows.rowBytes, c = bramil.strokeSize;
  const int h = c / 2;
  bramil.half = h;
  int space = 0;
  for (int i = 0; i < maxPasses; ++i) {
    const bool runs = i < bramil.passes;
    bramil.modeWindows[i].configure(runs ? h : 0, h, runs ? c : 0, W, 1);
    if (runs) space += (W + c) * c;
  }
  bramil.colourWindow.configure(h, h, isRgb() ? c : 0, W, P);
  int delayRows = 0;
  for (int i = 0; i < maxPasses - 1; ++i) {
    const int delay = isRgb() && i + 2 <= bramil.passes ? h : 0;
    bramil.colourDelays[i].configure(delay, B);
    delayRows += delay;
  }
  bramil.smoothWindow.configure(1, 1, bramil.softness >= 1 ? 3 : 0, W, P);
  framework.record->bufferSpace = space + (B + 3 * c) * c + B * (delayRows + 6);
}

void finishBramil() {
  for (RowWindow& window : bramil.modeWindows) window.release();
  bramil.colourWindow.release();
  for (RowDelay& delay : bramil.colourDelays) delay.release();
  bramil.smoothWindow.release();
  freeRows(6, bramil.work);
}

void startBramil() {
  bool allocated = allocateRows(bramil.work, 6, 0, bramil.rows.width, static_cast<std::int16_t>(bramil.rows.planes)) == 0;
  for (RowWindow& window : bramil.modeWindows) allocated = allocated && window.allocate();
  allocated = allocated && bramil.colourWindow.allocate();
  for (RowDelay& delay : bramil.colourDelays) allocated = allocated && delay.allocate();
  allocated = allocated && bramil.smoothWindow.allocate();
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  requestFirstRow();
  const Rect16& area = framework.record->filterRect;
  bramil.input.start();
  for (RowWindow& window : bramil.modeWindows) window.start(area);
  bramil.colourWindow.start(area);
  for (RowDelay& delay : bramil.colourDelays) delay.start(area);
  bramil.smoothWindow.start(area);
}

// Each mode pass delays by h = floor(c / 2) rows and the smoothing by one:
// output row y is written in call y + (passes) h, plus 1 with Softness.
void continueBramil() {
  const int W = bramil.rows.width, P = bramil.rows.planes, B = bramil.rows.rowBytes, c = bramil.strokeSize;
  std::uint8_t* const* work = bramil.work;
  const bool rgb = isRgb();
  // Input (row y in call y): work 0 the brightness, max(R, G, B) for RGB,
  // whose colour goes to work 2.
  if (bramil.input.take(work[0], B) && rgb) {
    std::memcpy(work[2], work[0], static_cast<std::size_t>(B));
    maxOfChannels(work[0], W);
  }
  // Pass 1 (call y + h): the c x c mode into work 0; RGB: the c x c box mean
  // of the colour into work 2.
  if (rgb) bramil.colourWindow.feed(bramil.input, work[2]);
  if (bramil.modeWindows[0].feed(bramil.input, work[0])) {
    modeFilter(c, c, W, work[0], bramil.modeWindows[0].rows());
    if (rgb) boxMeanRgb(c, c, W, work[2], bramil.colourWindow.rows());
  }
  const RowStage* last = &bramil.modeWindows[0];
  std::uint8_t* colour = work[2];
  // Passes 2 and 3 (calls y + 2h, y + 3h): the colour delayed alongside into
  // work 3, then work 4.
  for (int i = 1; i < bramil.passes; ++i) {
    if (rgb) {
      const RowStage& before = i == 1 ? static_cast<const RowStage&>(bramil.modeWindows[0]) : bramil.colourDelays[0];
      bramil.colourDelays[i - 1].feed(before, colour, work[2 + i]);
      colour = work[2 + i];
    }
    if (bramil.modeWindows[i].feed(bramil.modeWindows[i - 1], work[0])) {
      modeFilter(c, c, W, work[0], bramil.modeWindows[i].rows());
    }
    last = &bramil.modeWindows[i];
  }
  // RGB: the blurred colour with the patched brightness as its value.
  if (rgb && last->produced) {
    rgbToHsv(colour, W);
    putChannel(work[0], colour, 2, W);
    hsvToRgb(colour, W);
    std::memcpy(work[0], colour, static_cast<std::size_t>(B));
  }
  // Smoothing (one row later).
  if (bramil.softness >= 1) {
    if (bramil.smoothWindow.feed(*last, work[0])) {
      crossSmooth(11 - bramil.softness, W, P, framework.record->filterRect, bramil.smoothWindow.readyRow, work[0],
                  bramil.smoothWindow.rows());
    }
    last = &bramil.smoothWindow;
  }
  if (last->produced) writeOutputRow(work[0], B);
  endRowStep();
}

}  // namespace

const Effect bramilEffect{effectConstants("bramil"), configureFromConstants, prepareBramil, startBramil, continueBramil,
                          finishBramil};

}  // namespace tessary
