#include "hosts/tessary/filter_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// The planes handed to the plug-in: grey from grey images (and from RGB ones
// with `grey`, as (R + G + B + 2) / 3), RGB otherwise. An image without
// alpha, filtered as it is, gives its own pixels up rather than be copied.
host::Planes colourPlanes(Image& image, bool grey) {
  const bool rgb = image.colourChannels() == 3;
  if (!image.hasAlpha() && !(rgb && grey)) {
    host::Planes planes;
    planes.width = image.width;
    planes.height = image.height;
    planes.planes = image.channels;
    planes.pixels = std::move(image.pixels);
    return planes;
  }
  host::Planes planes(image.width, image.height, rgb && !grey ? 3 : 1);
  const std::uint8_t* in = image.pixels.data();
  std::uint8_t* out = planes.pixels.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(image.width) * image.height; i < n; ++i, in += image.channels) {
    if (planes.planes == 3) {
      *out++ = in[0];
      *out++ = in[1];
      *out++ = in[2];
    } else {
      *out++ = rgb ? static_cast<std::uint8_t>((in[0] + in[1] + in[2] + 2) / 3) : in[0];
    }
  }
  return planes;
}

// The filtered planes with the image's alpha, as the image.
void takeBack(host::Planes& planes, Image& image) {
  const bool alpha = image.hasAlpha();
  if (!alpha) {
    image.pixels = std::move(planes.pixels);
    image.channels = planes.planes;
    return;
  }
  const int channels = planes.planes + (alpha ? 1 : 0);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.width) * image.height * channels);
  const std::uint8_t* in = planes.pixels.data();
  const std::uint8_t* alphaIn = image.pixels.data() + image.channels - 1;
  std::uint8_t* out = pixels.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(image.width) * image.height; i < n; ++i) {
    for (int c = 0; c < planes.planes; ++c) *out++ = *in++;
    if (alpha) *out++ = alphaIn[i * image.channels];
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

ExitStatus filterImage(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                       Image& image) {
  host::Planes source = colourPlanes(image, request.grey);
  host::Planes destination = source;
  host::RunSettings settings;
  const RectOption whole{0, 0, image.width, image.height};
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
  const host::RunOutcome outcome = host::runFilter(plugin.entry(), source, destination, settings, callbacks);
  plugin.setMessageHandler(nullptr, nullptr);
  view.bar.clear();

  if (outcome.result != 0 || outcome.badRequest) {
    // Ctrl-C is reported as such, whatever the plug-in answered to it.
    const bool stopped = !outcome.badRequest && outcome.result != resultOutOfMemory &&
                         outcome.result != resultBadMode && interrupted();
    const std::string reason = stopped ? "stopped" : host::failureReason(outcome, view.messageShown);
    if (!reason.empty()) std::fprintf(stderr, "%s%s\n", view.prefix.c_str(), reason.c_str());
    return exitStopped;
  }
  takeBack(destination, image);
  return exitSuccess;
}

}  // namespace tessary::cli
