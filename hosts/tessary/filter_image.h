// One effect applied to an image: the image's colour planes are handed to
// the plug-in in grey or RGB mode, alpha is kept aside unchanged.
#pragma once

#include <optional>

#include "hosts/common/filter_run.h"
#include "hosts/tessary/apply_options.h"
#include "hosts/tessary/image_file.h"
#include "hosts/common/plugin_library.h"
#include "hosts/tessary/failure.h"

namespace tessary::cli {

struct FilterRequest {
  std::optional<RectOption> rect;  // the whole image when absent
  bool grey = false;               // filter an RGB image as grey
  std::uint8_t foreground[3] = {0, 0, 0};
  std::uint8_t background[3] = {255, 255, 255};
  std::int32_t memory = host::defaultMemoryLimit;
  std::string label;          // the image's name, put before messages in a batch
  bool showProgress = true;   // a progress bar on a terminal
};

FilterRequest filterRequestOf(const ApplyOptions& options);

// Filters the image `rows` serves with the values in `block`. Messages of
// the plug-in are printed as "tessary: EFFECT: TEXT". Returns exitSuccess,
// or exitStopped with the reason printed; throws an image-file Failure when
// rows cannot be read or kept.
ExitStatus filterRows(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                      host::RowServer& rows);

// Filters `image` in place, as filterRows.
ExitStatus filterImage(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                       Image& image);

}  // namespace tessary::cli
