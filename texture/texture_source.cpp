#include "texture/texture_source.h"

#include <cstring>

#include "core/errors.h"
#include "core/framework.h"
#include "core/image_block.h"
#include "core/memory.h"
#include "platform/platform.h"
#include "texture/resample.h"
#include "texture/tiff_reader.h"

namespace tessary {
namespace {

constexpr unsigned firstTextureResource = 17000;

// Built-in textures are tiled at these sizes, whatever their resources say.
struct Size {
  std::int32_t width, height;
};
constexpr Size builtInSizes[] = {{128, 120}, {128, 128}, {128, 128}, {128, 128}};

struct TextureEngine {
  // What selectTexture chose.
  bool fromFile = false;
  std::int16_t builtIn = textureCanvas;
  std::int16_t scaling = 100;
  // What loadTexture holds.
  platform::FileHandle file = nullptr;
  TiffDescription* description = nullptr;
  std::uint8_t* image = nullptr;    // a texture file's pixels
  std::uint8_t** imageRows = nullptr;
  std::uint8_t* scaled = nullptr;   // the height map when the scaling is not 100
  std::uint8_t** rows = nullptr;    // the height map's rows
  Size size{0, 0};                  // the unscaled texture
  Size mapSize{0, 0};               // the height map
};

TextureEngine engine;

int readFromFile(void* handle, std::uint32_t offset, void* buffer, std::uint32_t count) {
  if (!platform::seekFile(handle, offset)) return tiffSeekFailed;
  return platform::readFile(handle, buffer, count) ? tiffOk : tiffReadFailed;
}

// An 8-bit grey image block, locked; null when memory runs out.
std::uint8_t* createGreyImage(Size size) {
  platform::MemoryHandle handle =
      createImageBlock(size.width, size.height, imageKindGrey, 8, automaticStrips, 72, 72, nullptr, false);
  if (handle == nullptr) return nullptr;
  auto* image = static_cast<std::uint8_t*>(platform::lockMemory(handle));
  if (image == nullptr) platform::freeMemory(handle);
  return image;
}

// The locked table of `rows` row pointers of a TIFF image held in memory.
std::uint8_t** rowTable(const std::uint8_t* image, std::uint32_t imageBytes, std::int32_t rows) {
  platform::MemoryHandle handle = buildRowTable(image, imageBytes, 0, rows, 0);
  if (handle == nullptr) return nullptr;
  auto** table = static_cast<std::uint8_t**>(platform::lockMemory(handle));
  if (table == nullptr) platform::freeMemory(handle);
  return table;
}

std::uint32_t blockBytes(const void* block) { return platform::memorySize(platform::memoryHandle(block)); }

// Takes decoded row `row` of the texture file into its image, as grey.
int storeRow(void*, std::int32_t row, const std::uint8_t* pixels) {
  if (row < 0 || row >= engine.size.height) return 1;
  std::uint8_t* out = engine.imageRows[row];
  const std::int32_t width = engine.size.width;
  auto luminance = [](const std::uint8_t* rgb) {
    return static_cast<std::uint8_t>((77 * rgb[0] + 150 * rgb[1] + 28 * rgb[2]) / 255);
  };
  switch (engine.description->pixelKind) {
    case tiffGrey:
      std::memcpy(out, pixels, static_cast<std::size_t>(width));
      return 0;
    case tiffPalette:
      for (std::int32_t x = 0; x < width; ++x) out[x] = luminance(engine.description->palette[pixels[x]]);
      return 0;
    case tiffRgb:
      for (std::int32_t x = 0; x < width; ++x) out[x] = luminance(pixels + 4 * x);
      return 0;
    default:
      return tiffNoConversion;
  }
}

// The built-in texture, used in place. Returns 0 or an error code.
int loadBuiltIn() {
  const platform::RawResource resource = platform::findResource("TIFF", firstTextureResource + engine.builtIn);
  if (resource.data == nullptr) return errorMemory;
  engine.size = builtInSizes[engine.builtIn];
  // The rows are only read; the table type serves file images too.
  engine.imageRows = rowTable(resource.data, resource.size, engine.size.height);
  return engine.imageRows != nullptr ? 0 : errorMemory;
}

// The texture file, read into an image of its own. Returns 0 or an error code.
int loadFile() {
  engine.file = platform::openFile(live.texture.path, platform::FileMode::read);
  if (engine.file == nullptr) return errorTextureOpen;
  engine.description = static_cast<TiffDescription*>(allocateBlock(sizeof(TiffDescription)));
  if (engine.description == nullptr) return errorMemory;
  if (readTiffInfo(readFromFile, engine.file, *engine.description) != tiffOk) return errorTextureRead;
  engine.size = {engine.description->width, engine.description->height};
  engine.image = createGreyImage(engine.size);
  if (engine.image == nullptr) return errorMemory;
  engine.imageRows = rowTable(engine.image, blockBytes(engine.image), engine.size.height);
  if (engine.imageRows == nullptr) return errorMemory;
  return readTiffRows(readFromFile, engine.file, *engine.description, storeRow, nullptr, nullptr) == tiffOk ? 0 : errorTextureRead;
}

// A side of the scaled texture: scaling x size / 100, one less when that is
// whole, as the product with the single-precision 0.01 truncates; never 0.
std::int32_t scaledSide(std::int32_t side) {
  const auto scaled =
      static_cast<std::int32_t>(static_cast<double>(0.01f) * (static_cast<double>(engine.scaling) * side));
  return scaled > 0 ? scaled : 1;
}

// Makes the height map: the texture itself at 100 %, else a resampled copy.
int makeHeightMap() {
  if (engine.scaling == 100) {
    engine.mapSize = engine.size;
    engine.rows = engine.imageRows;
    engine.imageRows = nullptr;
    return 0;
  }
  engine.mapSize = {scaledSide(engine.size.width), scaledSide(engine.size.height)};
  engine.scaled = createGreyImage(engine.mapSize);
  if (engine.scaled == nullptr) return errorMemory;
  engine.rows = rowTable(engine.scaled, blockBytes(engine.scaled), engine.mapSize.height);
  if (engine.rows == nullptr) return errorMemory;
  resampleWrap(engine.imageRows, engine.size.width, engine.size.height, engine.rows, engine.mapSize.width,
               engine.mapSize.height);
  freeBlock(engine.imageRows);
  engine.imageRows = nullptr;
  return 0;
}

}  // namespace

void selectTexture(std::int16_t type, std::int16_t scaling) {
  engine.fromFile = type == textureFile;
  engine.builtIn = engine.fromFile ? std::int16_t{textureCanvas} : type;
  engine.scaling = scaling;
}

int loadTexture() {
  releaseTexture();
  int error = engine.fromFile ? loadFile() : loadBuiltIn();
  if (error == 0) error = makeHeightMap();
  if (error == 0) return 0;
  showError(error);
  releaseTexture();
  return 1;
}

void fillTextureLine(std::uint8_t* line, std::int32_t length, std::int32_t imageRow, bool invert) {
  const Size map = engine.mapSize;
  if (engine.rows == nullptr) return;
  const std::int32_t row = (imageRow % map.height + map.height) % map.height;
  for (std::int32_t done = 0; done < length; done += map.width) {
    const std::int32_t left = length - done;
    std::memcpy(line + done, engine.rows[row], static_cast<std::size_t>(left < map.width ? left : map.width));
  }
  if (!invert) return;
  for (std::int32_t i = 0; i < length; ++i) line[i] = static_cast<std::uint8_t>(255 - line[i]);
}

void releaseTexture() {
  freeBlock(engine.image);
  platform::closeFile(engine.file);
  freeBlock(engine.description);
  freeBlock(engine.imageRows);
  freeBlock(engine.rows);
  freeBlock(engine.scaled);
  engine.image = engine.scaled = nullptr;
  engine.file = nullptr;
  engine.description = nullptr;
  engine.imageRows = engine.rows = nullptr;
  engine.size = engine.mapSize = Size{0, 0};
}

std::int32_t textureWidth() { return engine.mapSize.width; }
std::int32_t textureHeight() { return engine.mapSize.height; }

bool TextureRows::next(std::uint8_t* line, std::int32_t length, bool invert) {
  produced = loadedRow < bottom;
  if (!produced) return false;
  fillTextureLine(line, length, loadedRow, invert);
  ++loadedRow;
  ++readyRow;
  return true;
}

}  // namespace tessary
