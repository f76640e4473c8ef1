/*
 * Runs a loaded effect on a GIMP drawable. DrawablePixels checks the drawable, picks an 8-bit babl
 * format in the image's own colour space and reads areas into a Region. filterRegion strips the
 * alpha into planes, reloads the plug-in, runs it through host::runFilter while collecting its
 * messages, and copies the colour bytes back only on success. DrawablePixels::write then sends
 * part of the region through GIMP's shadow buffer. Callers have to check refusal() first, because
 * a refused drawable has no format.
 */
#include "hosts/gimp/drawable_filter.h"

#include <algorithm>

namespace tessary::gimp {
namespace {

// The largest width or height the plug-ins' rectangles can hold.
constexpr int largestSide = 32767;

void collectMessage(const char* text, int, void* context) {
  // `context` is the messages vector that filterRegion passes in together with this handler.
  static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// The colour channels of `region` as the planes the effect filters.
host::Planes colourPlanes(const Region& region) {
  host::Planes planes(region.area.width, region.area.height, region.channels - (region.alpha ? 1 : 0));
  const std::size_t count = static_cast<std::size_t>(region.area.width) * region.area.height;
  const std::uint8_t* in = region.pixels.data();
  std::uint8_t* out = planes.pixels.data();
  // Keeps the first `planes` bytes of each pixel and skips the alpha: an RGBA pixel moves 4 bytes
  // forward in the input and 3 in the output.
  for (std::size_t i = 0; i < count; ++i, in += region.channels, out += planes.planes) {
    std::copy_n(in, planes.planes, out);
  }
  return planes;
}

void takeBack(const host::Planes& planes, Region& region) {
  const std::size_t count = static_cast<std::size_t>(region.area.width) * region.area.height;
  const std::uint8_t* in = planes.pixels.data();
  std::uint8_t* out = region.pixels.data();
  // Writes back only the colour bytes of each pixel, so the region's alpha bytes are left as they
  // were read.
  for (std::size_t i = 0; i < count; ++i, in += planes.planes, out += region.channels) std::copy_n(in, planes.planes, out);
}

}  // namespace

DrawablePixels::DrawablePixels(gint32 drawable) : drawable_(drawable) {
  if (gimp_drawable_is_indexed(drawable)) {
    refusal_ = "Tessary effects do not work on indexed images. Convert the image to RGB or Grayscale "
               "(Image > Mode) and run the effect again.";
    // Refusing returns before format_ is set, so read and write cannot be used on a refused
    // drawable.
    return;
  }
  if (gimp_drawable_width(drawable) > largestSide || gimp_drawable_height(drawable) > largestSide) {
    refusal_ = "Tessary effects work on layers of at most " + std::to_string(largestSide) + " x " +
               std::to_string(largestSide) + " pixels.";
    return;
  }
  const bool grey = gimp_drawable_is_gray(drawable);
  alpha_ = gimp_drawable_has_alpha(drawable);
  channels_ = (grey ? 1 : 3) + (alpha_ ? 1 : 0);
  const char* name = grey ? (alpha_ ? "Y'A u8" : "Y' u8") : (alpha_ ? "R'G'B'A u8" : "R'G'B' u8");
  // In the image's own colour space, so 8-bit images pass through unconverted.
  format_ = babl_format_with_space(name, gimp_drawable_get_format(drawable));
}

Region DrawablePixels::read(const Area& area) const {
  Region region{area, channels_, alpha_, {}};
  // GEGL_AUTO_ROWSTRIDE below means rows are packed at width times channels bytes, which matches
  // this size.
  region.pixels.resize(static_cast<std::size_t>(area.width) * area.height * channels_);
  GeglBuffer* buffer = gimp_drawable_get_buffer(drawable_);
  const GeglRectangle rect{area.x, area.y, area.width, area.height};
  gegl_buffer_get(buffer, &rect, 1.0, format_, region.pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  g_object_unref(buffer);
  return region;
}

void DrawablePixels::write(const Region& region, const Area& area) const {
  GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable_);
  const GeglRectangle rect{area.x, area.y, area.width, area.height};
  const std::size_t rowBytes = static_cast<std::size_t>(region.area.width) * region.channels;
  const std::uint8_t* first = region.pixels.data() + (area.y - region.area.y) * rowBytes +
                              static_cast<std::size_t>(area.x - region.area.x) * region.channels;
  gegl_buffer_set(shadow, &rect, 0, format_, first, static_cast<gint>(rowBytes));
  g_object_unref(shadow);  // flushes it to GIMP
  gimp_drawable_merge_shadow(drawable_, TRUE);
  gimp_drawable_update(drawable_, area.x, area.y, area.width, area.height);
}

void takeContextColours(EffectRun& run) {
  GimpRGB foreground, background;
  gimp_context_get_foreground(&foreground);
  gimp_context_get_background(&background);
  gimp_rgb_get_uchar(&foreground, &run.foreground[0], &run.foreground[1], &run.foreground[2]);
  gimp_rgb_get_uchar(&background, &run.background[0], &run.background[1], &run.background[2]);
}

std::string FilterResult::failureText() const {
  std::string text;
  // The effect's messages come first, then the host's reason, with each part on its own line.
  for (const std::string& message : messages) text += (text.empty() ? "" : "\n") + message;
  if (!failure.empty()) text += (text.empty() ? "" : "\n") + failure;
  return text;
}

FilterResult filterRegion(const EffectRun& run, Region& region, const Area& filterArea,
                          const host::RunCallbacks& callbacks) {
  const host::Planes source = colourPlanes(region);
  // The destination starts as a copy of the source, so pixels outside the filter rectangle come
  // back unchanged.
  host::Planes destination = source;
  host::ParameterBlock block;
  block.values = run.values;
  host::RunSettings settings;
  // Rect16's fields go top, left, bottom, right; the area's x and y are swapped into that order.
  settings.filterRect = Rect16{static_cast<std::int16_t>(filterArea.y), static_cast<std::int16_t>(filterArea.x),
                               static_cast<std::int16_t>(filterArea.y + filterArea.height),
                               static_cast<std::int16_t>(filterArea.x + filterArea.width)};
  std::copy_n(run.foreground, 3, settings.foreground);
  std::copy_n(run.background, 3, settings.background);
  settings.paramHandle = block.handle();
  void* parentWindow = nullptr;  // the effect opens no windows of its own here
  settings.platformData = &parentWindow;

  FilterResult result;
  // Reloading resets the library's state before every run; if the reload fails, its reason is
  // returned with ok false.
  if (!run.plugin.reload(result.failure)) return result;
  run.plugin.setMessageHandler(collectMessage, &result.messages);
  const host::RunOutcome outcome = host::runFilter(run.plugin.entry(), source, destination, settings, callbacks);
  // Cleared after the run because the handler's context points into `result`, which this function
  // returns.
  run.plugin.setMessageHandler(nullptr, nullptr);
  result.failure = host::failureReason(outcome, !result.messages.empty());
  result.ok = outcome.result == 0 && !outcome.badRequest;
  // Only a run with result 0 and no bad request changes `region`; any other outcome leaves it as
  // it was read.
  if (result.ok) takeBack(destination, region);
  return result;
}

}  // namespace tessary::gimp
