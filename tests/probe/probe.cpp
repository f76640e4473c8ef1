// The probe: a small effect for the hosts' end-to-end tests, built in both
// builds and never shipped. Each output pixel is the mean of the pixel and
// its vertical neighbours (rows beyond the edges reflected), so output rows
// trail input rows by one; then the pattern chosen in its list: the mean
// brightened, its negative brightened, or the foreground colour where the
// mean is dark and the background colour elsewhere. Its third control pauses
// every row, which makes runs long enough to interrupt. The textured probe
// (probetexture) has only the brightness control and adds its texture
// values to it, so that tests can see them arrive.
#include <cstring>

#include "tests/probe/probe.h"

#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tessary {

// Brightness -50 ... 50; Pattern list 0 ... 3; Row Pause 0 ... 25 ms.
const EffectConstants probeConstants{
    "probe", 3, {{-50, 50, 4}, {0, 3, 0}, {0, 25, 0}}, true, 8, true, false, 99, 2, {0, 0, 0, 0, 0}};
const EffectConstants probeTextureConstants{
    "probetexture", 1, {{-50, 50, 4}, {0, 2, 0}, {0, 25, 0}}, false, 8, false, true, 98, 2, {2, 100, 4, 0, 5}};

namespace {

// The last pattern asks for a row below the image, which a host refuses.
enum Pattern { patternMean = 0, patternNegative = 1, patternTwoColours = 2, patternBeyondTheImage = 3 };

struct State {
  RowGeometry rows;
  RowInput input;
  RowWindow window;
  std::uint8_t* work[2] = {};
} state;

std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

void pause(int milliseconds) {
  if (milliseconds <= 0) return;
#if defined(_WIN32)
  Sleep(static_cast<DWORD>(milliseconds));
#else
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
#endif
}

void prepare() {
  state.rows = prepareRows();
  state.window.configure(1, 0, 3, state.rows.width, state.rows.planes);
  framework.record->bufferSpace = 5 * state.rows.rowBytes;
}

void finish() {
  state.window.release();
  freeRows(2, state.work);
}

void start() {
  if (!state.window.allocate() ||
      allocateRows(state.work, 2, 0, state.rows.width, static_cast<std::int16_t>(state.rows.planes)) != 0) {
    abandonStart(resultOutOfMemory);
    return;
  }
  requestFirstRow();
  if (live.sliderValue2 == patternBeyondTheImage) {
    Rect16& request = framework.record->inRect;
    request.top = framework.record->filterRect.bottom;
    request.bottom = static_cast<std::int16_t>(request.top + 1);
  }
  state.input.start();
  state.window.start(framework.record->filterRect);
}

// What the texture values add to the brightness.
int textureOffset() {
  const TextureSettings& texture = live.texture;
  const int pathLength = texture.type == 4 ? static_cast<int>(std::strlen(texture.path)) : 0;
  return texture.type + (texture.scaling - 100) / 25 + texture.relief + 10 * texture.invert + 2 * texture.lightPosition +
         pathLength;
}

// The chosen pattern applied to the vertical mean of `rows`.
void shade(std::uint8_t* const* rows, std::uint8_t* out) {
  const FilterRecord& record = *framework.record;
  const int brightness = live.sliderValue1 + (framework.textureFlag ? textureOffset() : 0);
  const int planes = state.rows.planes;
  for (int x = 0; x < state.rows.width; ++x) {
    int darkest = 255;
    for (int c = 0; c < planes; ++c) {
      const int i = x * planes + c;
      const int mean = (rows[0][i] + rows[1][i] + rows[2][i]) / 3;
      if (live.sliderValue2 == patternNegative) {
        out[i] = clampByte(255 - mean + brightness);
      } else {
        out[i] = clampByte(mean + brightness);
      }
      if (mean < darkest) darkest = mean;
    }
    if (live.sliderValue2 != patternTwoColours) continue;
    const std::uint16_t* colour = darkest < 128 ? record.foreColour : record.backColour;
    for (int c = 0; c < planes; ++c) out[x * planes + c] = static_cast<std::uint8_t>(colour[c] >> 8);
  }
}

void continueRows() {
  pause(live.sliderValue3);
  state.input.take(state.work[0], state.rows.rowBytes);
  if (state.window.feed(state.input, state.work[0])) {
    shade(state.window.rows(), state.work[1]);
    writeOutputRow(state.work[1], state.rows.rowBytes);
  }
  endRowStep();
}

}  // namespace

const Effect probeEffect{probeConstants, configureFromConstants, prepare, start, continueRows, finish};
const Effect probetextureEffect{probeTextureConstants, configureFromConstants, prepare, start, continueRows, finish};

}  // namespace tessary
