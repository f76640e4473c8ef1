#include "hosts/tessary/filter_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosts/tessary/colour_planes.h"
#include "hosts/tessary/terminal.h"

namespace tessary::cli {
namespace {

struct RunView {
  const host::PluginLibrary& plugin;
  ProgressBar bar;
  std::string prefix;       // "tessary: [IMAGE: ]EFFECT: "
  std::string textureFile;  // named after the plug-in's messages about it
  bool showProgress = true;
  bool messageShown = false;
};

// The texture file the run uses, or "".
std::string textureFileOf(const host::PluginLibrary& plugin, const EffectParameters& values) {
  constexpr std::int16_t textureFromFile = 4;  // the type after the four built-in textures
  if (!plugin.constants().hasTexture || values.textureType != textureFromFile) return "";
  return std::string(values.texturePath, strnlen(values.texturePath, sizeof values.texturePath));
}

// The plug-in's messages that concern the texture file.
bool isTextureFileMessage(const host::PluginLibrary& plugin, const char* text) {
  constexpr unsigned cannotOpen = 320, cannotRead = 321;
  return plugin.string(cannotOpen) == text || plugin.string(cannotRead) == text;
}

void printMessage(const char* text, int, void* context) {
  auto* view = static_cast<RunView*>(context);
  view->bar.clear();
  std::string line = view->prefix + text;
  if (!view->textureFile.empty() && isTextureFileMessage(view->plugin, text)) line += " (" + view->textureFile + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  view->messageShown = true;
}

bool abortRequested(void*) { return interrupted(); }

void showProgress(std::int32_t done, std::int32_t total, void* context) {
  auto* view = static_cast<RunView*>(context);
  if (view->showProgress) view->bar.update(done, total);
}

// The planes handed to the plug-in. An image without alpha, filtered as it
// is, gives its own pixels up rather than be copied.
host::Planes colourPlanes(Image& image, bool grey) {
  host::Planes planes(0, 0, planesOf(image.channels, grey));
  planes.width = image.width;
  planes.height = image.height;
  if (planes.planes == image.channels) {
    planes.pixels = std::move(image.pixels);
    return planes;
  }
  planes.pixels.resize(planes.rowBytes() * image.height);
  for (int y = 0; y < image.height; ++y) {
    toPlanes(image.pixels.data() + image.rowBytes() * y, image.channels, grey, image.width, planes.row(y));
  }
  return planes;
}

// The filtered planes with the image's alpha, as the image.
void takeBack(host::Planes& planes, Image& image) {
  if (!image.hasAlpha()) {
    image.pixels = std::move(planes.pixels);
    image.channels = planes.planes;
    return;
  }
  const int channels = planes.planes + 1;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.width) * image.height * channels);
  for (int y = 0; y < image.height; ++y) {
    withAlpha(planes.row(y), planes.planes, image.pixels.data() + image.rowBytes() * y, image.channels, image.width,
              pixels.data() + static_cast<std::size_t>(image.width) * channels * y);
  }
  image.pixels = std::move(pixels);
  image.channels = channels;
}

}  // namespace

FilterRequest filterRequestOf(const ApplyOptions& options) {
  FilterRequest request;
  request.rect = options.rect;
  request.grey = options.grey;
  std::copy_n(options.foreground, 3, request.foreground);
  std::copy_n(options.background, 3, request.background);
  request.memory = options.memory;
  return request;
}

ExitStatus filterRows(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                      host::RowServer& rows) {
  host::RunSettings settings;
  const RectOption whole{0, 0, rows.width, rows.height};
  const RectOption& rect = request.rect ? *request.rect : whole;
  settings.filterRect = Rect16{static_cast<std::int16_t>(rect.y), static_cast<std::int16_t>(rect.x),
                               static_cast<std::int16_t>(rect.y + rect.height),
                               static_cast<std::int16_t>(rect.x + rect.width)};
  std::copy_n(request.foreground, 3, settings.foreground);
  std::copy_n(request.background, 3, settings.background);
  settings.memoryLimit = request.memory;
  settings.paramHandle = block.handle();
  void* parentWindow = nullptr;  // no windows here
  settings.platformData = &parentWindow;

  RunView view{plugin, ProgressBar(plugin.name()), "tessary: " + (request.label.empty() ? "" : request.label + ": ") + plugin.name() + ": ",
               textureFileOf(plugin, block.values),
               request.showProgress};
  plugin.setMessageHandler(printMessage, &view);
  const host::RunCallbacks callbacks{abortRequested, showProgress, &view};
  const host::RunOutcome outcome = host::runFilter(plugin.entry(), rows, settings, callbacks);
  plugin.setMessageHandler(nullptr, nullptr);
  view.bar.clear();
  if (!outcome.rowFailure.empty()) throw Failure(exitImageFile, outcome.rowFailure);

  if (outcome.result != 0 || outcome.badRequest) {
    // Ctrl-C is reported as such, whatever the plug-in answered to it.
    const bool stopped = !outcome.badRequest && outcome.result != resultOutOfMemory &&
                         outcome.result != resultBadMode && interrupted();
    const std::string reason = stopped ? "stopped" : host::failureReason(outcome, view.messageShown);
    if (!reason.empty()) std::fprintf(stderr, "%s%s\n", view.prefix.c_str(), reason.c_str());
    return exitStopped;
  }
  return exitSuccess;
}

ExitStatus filterImage(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                       Image& image) {
  host::Planes source = colourPlanes(image, request.grey);
  host::Planes destination = source;
  host::PlanesServer rows(source, destination);
  const ExitStatus status = filterRows(plugin, block, request, rows);
  if (status == exitSuccess) takeBack(destination, image);
  return status;
}

}  // namespace tessary::cli
