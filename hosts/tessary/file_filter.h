// One image file filtered into another as `tessary apply` does it: rows
// stream from the input through the plug-in to the output, which is written
// whole or not at all. Shared by the command line and the Python module.
#pragma once

#include <string>

#include "hosts/tessary/filter_image.h"

namespace tessary::cli {

struct FileJob {
  std::string input, output;  // "-" for standard input, standard output
  bool rotate = true;         // turn the pixels upright by the EXIF orientation
  std::string keepOrientation = "--no-rotate";  // what keeps it as stored, for the notice
  std::string format;         // the output's format; "" for the one its name asks for
  int quality = 0;            // JPEG and WebP quality 1 ... 100, 0 for the library's default
};

// The output format `name` ("png", "JPEG", "tiff" ...) stands for; throws a
// usage Failure naming `option` for one that is no output format.
std::string outputFormatNamed(const std::string& name, const std::string& option);

// Reads job.input, filters it with the values in `block` and writes
// job.output in its format. The listener hears of the run and of what was
// changed on the way in or out. Throws a usage Failure for an output
// without a format or a rectangle outside the image, an image-file Failure
// for a file that cannot be read or written, a stopped one when asked to
// stop before the run.
RunReport filterFile(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                     const FileJob& job, RunListener& listener);

}  // namespace tessary::cli
