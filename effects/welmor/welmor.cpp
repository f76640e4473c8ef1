// Welmor embosses the chosen texture into the image, lit from the chosen
// side, the same on every channel. The texture controls are its only
// settings: texture, scaling, relief, invert and light position.
#include "effects/welmor/welmor.h"

#include "core/effect_table.h"
#include "core/framework.h"
#include "core/memory.h"
#include "core/row_protocol.h"
#include "core/row_window.h"
#include "texture/relief.h"
#include "texture/texture_source.h"

namespace tessary {
namespace {

// Derived from the record and the texture controls at prepare.
struct Settings {
  RowGeometry rows;
  float reliefFactor = 0;
  bool invert = false;
  int lightPosition = 0;
};

struct Buffers {
  std::uint8_t* line[2] = {};  // 0: the texture line, then the output row; 1: the source row
  std::int16_t* reliefTable = nullptr;
};

Settings settings;
Buffers buffers;
TextureRows textureRows;
RowWindow heightWindow;  // texture rows above, at and below the output row
RowInput input;

void prepare() {
  settings.rows = prepareRows();
  selectTexture(live.texture.type, live.texture.scaling);
  settings.reliefFactor = reliefFactor(live.texture.relief);
  settings.invert = live.texture.invert != 0;
  settings.lightPosition = live.texture.lightPosition;
  const int W = settings.rows.width;
  heightWindow.configure(1, 1, 3, W, 1);
  framework.record->bufferSpace = 3 * W + 2 * settings.rows.rowBytes + 275006;
}

void finish() {
  releaseTexture();
  freeRows(2, buffers.line);
  heightWindow.release();
  freeBlock(buffers.reliefTable);
  buffers.reliefTable = nullptr;
}

void start() {
  const auto planes = static_cast<std::int16_t>(settings.rows.planes);
  bool allocated = allocateRows(buffers.line, 2, 0, settings.rows.width, planes) == 0 && heightWindow.allocate();
  if (allocated) {
    buffers.reliefTable = static_cast<std::int16_t*>(allocateBlock(reliefTableEntries * sizeof(std::int16_t)));
    allocated = buffers.reliefTable != nullptr;
  }
  if (!allocated) {
    abandonStart(resultOutOfMemory);
    return;
  }
  requestFirstRow();
  makeReliefTable(settings.reliefFactor, buffers.reliefTable);
  if (loadTexture() != 0) {
    abandonStart(resultStop);
    return;
  }
  const Rect16& area = framework.record->filterRect;
  textureRows.start(area.top, area.bottom);
  heightWindow.start(area);
  input.start();
}

void continueRows() {
  const RowGeometry& rows = settings.rows;
  // The texture line of the next image row.
  textureRows.next(buffers.line[0], rows.width, settings.invert);
  // The texture rows around the output row (mirrored at the edges).
  if (heightWindow.feed(textureRows, buffers.line[0])) {
    // The source row of the same image row.
    input.take(buffers.line[1], rows.rowBytes);
    // The texture's relief on every channel.
    const std::int32_t row = heightWindow.readyRow - 1;
    const ReliefWindow heights{heightWindow.row(row - 1) + 1, heightWindow.row(row) + 1, heightWindow.row(row + 1) + 1};
    reliefLighting(settings.lightPosition, buffers.reliefTable, rows.width, rows.planes, heights, buffers.line[0],
                   buffers.line[1]);
    writeOutputRow(buffers.line[0], rows.rowBytes);
  }
  endRowStep();
}

}  // namespace

const Effect welmorEffect{effectConstants("welmor"), configureFromConstants, prepare, start, continueRows, finish};

}  // namespace tessary
