// An effect run on a GIMP drawable: its pixels read as 8-bit grey or RGB
// planes (alpha set aside), the effect run through the plug-in protocol, the
// result written back through the shadow buffer so that the selection masks
// it and the change is one undo step.
#pragma once

#include <libgimp/gimp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/effect_parameters.h"
#include "hosts/common/filter_run.h"
#include "hosts/common/plugin_library.h"

namespace tessary::gimp {

// A rectangle of the drawable, in its own coordinates.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of one area of a drawable, interleaved as the drawable keeps its
// channels (grey or RGB, then alpha when it has one).
struct Region {
  Area area;
  int channels = 1;
  bool alpha = false;
  std::vector<std::uint8_t> pixels;
};

// The drawable's channel layout; refuses indexed drawables.
class DrawablePixels {
 public:
  explicit DrawablePixels(gint32 drawable);
  // Why the drawable cannot be filtered, or nullopt.
  std::optional<std::string> refusal() const { return refusal_; }

  Region read(const Area& area) const;
  // Writes `area` (drawable coordinates, inside the region) of `region`
  // into the shadow buffer, merges it through the selection as one undo
  // step and updates the display.
  void write(const Region& region, const Area& area) const;

 private:
  gint32 drawable_;
  const Babl* format_ = nullptr;
  int channels_ = 1;
  bool alpha_ = false;
  std::optional<std::string> refusal_;
};

// What the effect runs with beside the pixels.
struct EffectRun {
  host::PluginLibrary& plugin;
  EffectParameters values;
  std::uint8_t foreground[3] = {0, 0, 0};
  std::uint8_t background[3] = {255, 255, 255};
};

// GIMP's current foreground and background colours.
void takeContextColours(EffectRun& run);

struct FilterResult {
  bool ok = false;
  std::string failure;                // why it failed, when no message says so
  std::vector<std::string> messages;  // what the effect showed, in order
  // Everything to tell the user about a failure, one text.
  std::string failureText() const;
};

// Filters the colour channels of `region` inside `filterArea` (region
// coordinates) and keeps its alpha; on failure the region is unchanged.
// Every run starts from a freshly loaded library, so a preview and the final
// run draw the same random numbers as a command-line run does.
FilterResult filterRegion(const EffectRun& run, Region& region, const Area& filterArea,
                          const host::RunCallbacks& callbacks);

}  // namespace tessary::gimp
