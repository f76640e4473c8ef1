// The keyword options of tessary.apply and tessary.apply_file as the
// command line's options, parsed and checked by the command line's own
// code: s1 ... s3 or each control by its keyword, fg, bg, texture,
// scaling, relief, light, invert, rect, grey, memory, setting; and for a
// file, format and rotate.
#pragma once

#include <pybind11/pybind11.h>

#include "hosts/python/effect_catalogue.h"
#include "hosts/tessary/apply_options.h"
#include "hosts/tessary/file_filter.h"

namespace tessary::python {

// The options in `keywords` for the effect `info` describes; `file` takes
// the file options, null where there are none. Throws TypeError for a value
// of the wrong type, a usage Failure for a bad value.
cli::ApplyOptions applyOptionsOf(const EffectInfo& info, const pybind11::dict& keywords, cli::FileJob* file);

}  // namespace tessary::python
