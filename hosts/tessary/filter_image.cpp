/*
 * Runs one plug-in effect over an image or a row source and turns its outcome into a RunReport and
 * an exit status. runSettings checks the rectangle and fills the run's settings; reportRun
 * installs the message handler and the abort and progress callbacks on a RunContext, makes the
 * run, removes the handler and classifies the outcome. The Image overload of runEffect turns the
 * pixels into planes with colourPlanes, runs them in bands and, on success, merges them back with
 * takeBack. TerminalListener sends messages and notices to stderr and progress to a bar, and
 * treats an interrupt as a stop; filterRows and filterImage pair it with runEffect.
 */
#include "hosts/tessary/filter_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error_messages.h"
#include "hosts/common/band_run.h"
#include "hosts/tessary/colour_planes.h"

namespace tessary::cli {
namespace {

// What the plug-in's callbacks reach during one run.
struct RunContext {
  const host::PluginLibrary& plugin;
  RunListener& listener;
  std::string textureFile;  // named after the plug-in's messages about it
  // Set once the plug-in shows any message; failureReason is told of it along with the outcome.
  bool messageShown = false;
};

// The texture file the run uses, or "".
std::string textureFileOf(const host::PluginLibrary& plugin, const EffectParameters& values) {
  constexpr std::int16_t textureFromFile = 4;  // the type after the four built-in textures
  if (!plugin.constants().hasTexture || values.textureType != textureFromFile) return "";
  // The path may fill its whole array with no NUL, so strnlen bounds the length by the field's
  // size.
  return std::string(values.texturePath, strnlen(values.texturePath, sizeof values.texturePath));
}

// The plug-in's messages that concern the texture file.
bool isTextureFileMessage(const host::PluginLibrary& plugin, const char* text) {
  // Ids of the plug-in's strings for a texture that cannot be opened or read; the text must match
  // one of them whole.
  constexpr unsigned cannotOpen = 320, cannotRead = 321;
  return plugin.string(cannotOpen) == text || plugin.string(cannotRead) == text;
}

// The plug-in's message callback; its int argument goes unused. A texture-file message gains the
// file's name in brackets, a form messageCode still recognises.
void passMessage(const char* text, int, void* context) {
  auto* run = static_cast<RunContext*>(context);
  std::string line = text;
  if (!run->textureFile.empty() && isTextureFileMessage(run->plugin, text)) line += " (" + run->textureFile + ")";
  run->messageShown = true;
  run->listener.message(line);
}

// Polled by the run; true asks the plug-in to abort.
bool abortRequested(void* context) { return static_cast<RunContext*>(context)->listener.stopRequested(); }

void passProgress(std::int32_t done, std::int32_t total, void* context) {
  static_cast<RunContext*>(context)->listener.progress(done, total);
}

// The planes handed to the plug-in. An image without alpha, filtered as it
// is, gives its own pixels up rather than be copied.
host::Planes colourPlanes(Image& image, bool grey) {
  // RGBA gives 3 planes, grey + alpha 1, and RGB filtered as grey 1.
  host::Planes planes(0, 0, planesOf(image.channels, grey));
  planes.width = image.width;
  planes.height = image.height;
  // Equal counts mean no alpha and no grey conversion, e.g. RGB with grey false: the pixels are
  // moved, leaving image.pixels empty until takeBack refills them.
  if (planes.planes == image.channels) {
    planes.pixels = std::move(image.pixels);
    return planes;
  }
  // Otherwise the planes are converted row by row and the image keeps its pixels.
  planes.pixels.resize(planes.rowBytes() * image.height);
  for (int y = 0; y < image.height; ++y) {
    toPlanes(image.pixels.data() + image.rowBytes() * y, image.channels, grey, image.width, planes.row(y));
  }
  return planes;
}

// The filtered planes with the image's alpha, as the image.
void takeBack(host::Planes& planes, Image& image) {
  // Without alpha the planes simply become the pixels, and the channel count may drop: RGB
  // filtered as grey ends with one channel.
  if (!image.hasAlpha()) {
    image.pixels = std::move(planes.pixels);
    image.channels = planes.planes;
    return;
  }
  // The alpha comes from the image's own pixels, which colourPlanes left in place, since with
  // alpha the counts always differ.
  const int channels = planes.planes + 1;
  // The size_t cast keeps width * height * channels from overflowing int.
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
  // Zero or fewer threads asked for means one per processor.
  request.threads = options.threads > 0 ? options.threads : host::processorCount();
  request.optionPrefix = options.optionPrefix;
  return request;
}

host::RunSettings runSettings(const FilterRequest& request, host::ParameterBlock& block, int width, int height) {
  host::RunSettings settings;
  const RectOption whole{0, 0, width, height};
  const RectOption& rect = request.rect ? *request.rect : whole;
  // Only the far edges are checked: 10,10,100,50 on a 100 x 100 image fails because 10 + 100 >
  // 100.
  if (rect.x + rect.width > width || rect.y + rect.height > height) {
    throw usageError(request.optionPrefix + "rect " + std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
                     std::to_string(rect.width) + "," + std::to_string(rect.height) + " does not lie inside the " +
                     std::to_string(width) + " x " + std::to_string(height) + " image");
  }
  // Rect16 holds top, left, bottom, right, the bottom and right edges one past the last row and
  // column; each is narrowed to 16 bits.
  settings.filterRect = Rect16{static_cast<std::int16_t>(rect.y), static_cast<std::int16_t>(rect.x),
                               static_cast<std::int16_t>(rect.y + rect.height),
                               static_cast<std::int16_t>(rect.x + rect.width)};
  std::copy_n(request.foreground, 3, settings.foreground);
  std::copy_n(request.background, 3, settings.background);
  settings.memoryLimit = request.memory;
  settings.paramHandle = block.handle();
  return settings;
}

RunReport reportRun(const host::PluginLibrary& plugin, const host::ParameterBlock& block, host::RunSettings settings,
                    RunListener& listener, const RunWith& run) {
  void* parentWindow = nullptr;  // no windows here
  // settings is a copy, so this pointer to a local null window only has to last as long as this
  // call.
  settings.platformData = &parentWindow;
  RunContext context{plugin, listener, textureFileOf(plugin, block.values)};
  // The handler and callbacks carry the address of the local context, so the handler is removed
  // before the function returns.
  plugin.setMessageHandler(passMessage, &context);
  const host::RunCallbacks callbacks{abortRequested, passProgress, &context};
  const host::RunOutcome outcome = run(settings, callbacks);
  plugin.setMessageHandler(nullptr, nullptr);
  // A failure reading or keeping rows outranks whatever the plug-in returned.
  if (!outcome.rowFailure.empty()) throw Failure(exitImageFile, outcome.rowFailure);

  RunReport report;
  report.result = outcome.result;
  report.ok = outcome.result == 0 && !outcome.badRequest;
  if (!report.ok) {
    // A stop the host asked for is reported as such, whatever the plug-in answered to it.
    report.stopped = !outcome.badRequest && outcome.result != resultOutOfMemory && outcome.result != resultBadMode &&
                     listener.stopRequested();
    // Any other failure takes its reason from failureReason, which leaves it empty when the
    // plug-in has already explained.
    report.reason = report.stopped ? "stopped" : host::failureReason(outcome, context.messageShown);
  }
  return report;
}

RunReport runEffect(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                    host::RowServer& rows, RunListener& listener) {
  // The row server's size is what the rectangle is checked against.
  return reportRun(plugin, block, runSettings(request, block, rows.width, rows.height), listener,
                   [&](const host::RunSettings& settings, const host::RunCallbacks& callbacks) {
                     return host::runFilter(plugin.entry(), rows, settings, callbacks);
                   });
}

RunReport runEffect(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                    Image& image, RunListener& listener) {
  const host::RunSettings settings = runSettings(request, block, image.width, image.height);
  // From here on the image's pixels may have been moved into source.
  host::Planes source = colourPlanes(image, request.grey);
  // destination starts as a full copy of source, so any pixel the run leaves untouched keeps the
  // source's value.
  host::Planes destination = source;
  const host::BandOptions bands = host::bandOptions(request.threads);
  const RunReport report = reportRun(plugin, block, settings, listener,
                                     [&](const host::RunSettings& run, const host::RunCallbacks& callbacks) {
                                       return host::runInBands(plugin, source, destination, run, callbacks, bands);
                                     });
  // On failure nothing is given back, so pixels moved into source are gone from the image.
  if (report.ok) takeBack(destination, image);
  return report;
}

int messageCode(const host::PluginLibrary& plugin, const std::string& text) {
  // The first entry whose string matches wins; a match may also be followed by " (" and the
  // texture file, and an empty plug-in string never matches.
  for (const ErrorMessage& message : kErrorMessages) {
    const std::string shown = plugin.string(message.stringId);
    // The texture file may be named after it.
    if (!shown.empty() && (text == shown || text.rfind(shown + " (", 0) == 0)) return message.code;
  }
  return 0;
}

// The prefix reads "tessary: photo.png: blur: " with a label, or "tessary: blur: " without one.
TerminalListener::TerminalListener(const host::PluginLibrary& plugin, const FilterRequest& request)
    : bar_(plugin.name()),
      prefix_("tessary: " + (request.label.empty() ? "" : request.label + ": ") + plugin.name() + ": "),
      showProgress_(request.showProgress) {}

void TerminalListener::message(const std::string& text) {
  // The bar is cleared first so the message does not land in the middle of its line.
  bar_.clear();
  std::fprintf(stderr, "%s%s\n", prefix_.c_str(), text.c_str());
}

void TerminalListener::progress(std::int32_t done, std::int32_t total) {
  if (showProgress_) bar_.update(done, total);
}

// An interrupt, as interrupted() reports it, is the only stop this listener asks for.
bool TerminalListener::stopRequested() { return interrupted(); }

void TerminalListener::notice(const std::string& about, const std::string& text) {
  bar_.clear();
  std::fprintf(stderr, "tessary: %s: %s\n", about.c_str(), text.c_str());
}

ExitStatus TerminalListener::finish(const RunReport& report) {
  bar_.clear();
  // Every failure, a stop included, ends in exitStopped; an empty reason means the plug-in's own
  // message already said why.
  if (report.ok) return exitSuccess;
  if (!report.reason.empty()) std::fprintf(stderr, "%s%s\n", prefix_.c_str(), report.reason.c_str());
  return exitStopped;
}

ExitStatus filterRows(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                      host::RowServer& rows) {
  // Each run gets its own listener, whose finish clears the bar and turns the report into the exit
  // status.
  TerminalListener listener(plugin, request);
  return listener.finish(runEffect(plugin, block, request, rows, listener));
}

ExitStatus filterImage(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                       Image& image) {
  TerminalListener listener(plugin, request);
  return listener.finish(runEffect(plugin, block, request, image, listener));
}

}  // namespace tessary::cli
