// The options of `tessary apply`, as typed, and their meaning for one
// plug-in: the parameter block's values and the host's record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/effect_parameters.h"
#include "hosts/common/filter_run.h"
#include "hosts/common/option_values.h"
#include "hosts/common/plugin_library.h"

namespace tessary::cli {

using RectOption = host::RectValue;

// A control's value given by its label.
struct LabelledValue {
  std::string label, value;
  std::string option = "--set";  // how it was given, for messages
};

struct ApplyOptions {
  std::string effect;
  std::vector<std::string> inputs;  // "-" for standard input
  std::string output;               // with one input and neither -o nor --suffix; "-" for standard output
  std::optional<std::string> outputDirectory;  // -o OUTDIR
  std::optional<std::string> suffix;           // --suffix TEXT: beside each input
  int jobs = 0;                                // -j N; 0 for the number of processors
  std::string format;                          // --format: the output format
  int quality = 0;                             // --quality N for JPEG and WebP
  bool rotate = true;                          // --no-rotate keeps the stored orientation
  bool help = false;
  std::optional<long> sliders[3];                            // --s1 --s2 --s3
  std::vector<LabelledValue> labelled;                         // --set LABEL=VALUE, in order
  std::uint8_t foreground[3] = {0, 0, 0};
  std::uint8_t background[3] = {255, 255, 255};
  std::optional<std::string> texture;  // a texture name or a TIFF file
  std::optional<int> scaling, relief, light;
  std::optional<bool> invert;
  std::optional<RectOption> rect;
  bool grey = false;
  std::int32_t memory = host::defaultMemoryLimit;
  int threads = 0;                     // --threads N filtering one picture; 0 for the number of processors
  std::optional<std::string> setting;  // --setting NAME: start from a stored setting
  // Put before an option's name in messages: "--s1" here, "s1" where the
  // options are a Python function's keywords.
  std::string optionPrefix = "--";
};

// Each "--option=value" as "--option" "value" (options up to "--" only);
// throws a usage Failure for a value given to an option that takes none.
std::vector<std::string> splitInlineValues(const std::vector<std::string>& arguments);

// Parses the arguments after `apply`; throws a usage Failure.
ApplyOptions parseApplyOptions(const std::vector<std::string>& arguments);
// Parses the option at arguments[i] into `options`, leaving i on its last
// argument; false when arguments[i] is not an option. Messages name the
// option after options.optionPrefix.
bool parseApplyOption(const std::vector<std::string>& arguments, std::size_t& i, ApplyOptions& options);

// Fills `parameters` with the plug-in's defaults, then the stored setting
// --setting names, then the values the other options give; throws a usage
// Failure for a label, list entry, option or setting the plug-in does not
// have.
void applyToParameters(const ApplyOptions& options, const host::PluginLibrary& plugin, EffectParameters& parameters);

// Helpers shared with the other commands.
std::string lowerCase(std::string text);
long parseNumber(const std::string& text, const std::string& what, long minimum, long maximum);

}  // namespace tessary::cli
