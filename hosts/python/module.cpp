// tessary._tessary: the effects on numpy arrays and image files, run by the
// command line's own code over the same plug-in libraries. The package's
// __init__.py gives it its Python face.
#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstdlib>

#include "hosts/python/array_image.h"
#include "hosts/python/effect_catalogue.h"
#include "hosts/python/python_listener.h"
#include "hosts/python/run_options.h"
#include "hosts/tessary/file_filter.h"
#include "hosts/tessary/filter_image.h"

namespace py = pybind11;

namespace tessary::python {
namespace {

// Made at import, before any thread can run an effect, and never taken
// down: a thread may still be running one while the interpreter exits.
EffectCatalogue* catalogue = nullptr;
PyObject* effectErrorType = nullptr;

// The folder holding the package folder: plug-ins in the build tree lie in
// ../lib beside it.
std::string packageParent() {
  Dl_info self{};
  char resolved[PATH_MAX];
  if (dladdr(reinterpret_cast<void*>(&packageParent), &self) == 0 || self.dli_fname == nullptr ||
      realpath(self.dli_fname, resolved) == nullptr) {
    return "";
  }
  std::string path = resolved;
  for (int level = 0; level < 2; ++level) path = path.substr(0, path.rfind('/'));
  return path;
}

// Why an effect refused, in its own words when it gave them.
struct Refusal {
  std::string message;
  int code = 0;
};

Refusal refusalOf(const host::PluginLibrary& plugin, const cli::RunReport& report,
                  const std::vector<std::string>& messages) {
  if (!report.reason.empty() || messages.empty()) return {report.reason, report.result};
  std::string text;
  for (const std::string& message : messages) text += (text.empty() ? "" : "\n") + message;
  const int code = cli::messageCode(plugin, messages.front());
  return {text, code != 0 ? code : report.result};
}

[[noreturn]] void raiseEffectError(const std::string& effect, const Refusal& refusal) {
  const py::object error = py::reinterpret_borrow<py::object>(effectErrorType)(effect + ": " + refusal.message);
  error.attr("effect") = effect;
  error.attr("message") = refusal.message;
  error.attr("code") = refusal.code;
  PyErr_SetObject(effectErrorType, error.ptr());
  throw py::error_already_set();
}

// The command line's failures as Python's exceptions: ValueError for a
// bad option, OSError for a file, EffectError for a stop.
void translateFailure(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const cli::Failure& failure) {
    PyErr_SetString(failure.status == cli::exitUsage       ? PyExc_ValueError
                    : failure.status == cli::exitImageFile ? PyExc_OSError
                                                           : effectErrorType,
                    failure.what());
  }
}

// Runs `work` without the GIL. What the listener caught (Ctrl-C, an
// exception of the progress function) is raised before any failure.
template <typename Work>
void runReleased(const std::string& effect, PythonListener& listener, Work work) {
  try {
    const py::gil_scoped_release release;
    work();
  } catch (const cli::Failure& failure) {
    listener.finish(false);
    if (failure.status == cli::exitStopped) raiseEffectError(effect, Refusal{"stopped", resultStop});
    throw;
  } catch (...) {
    listener.finish(false);
    throw;
  }
}

// An image as numpy takes it: an array, or anything numpy.asarray makes one of.
py::array asArray(const py::object& image) {
  return py::module_::import("numpy").attr("asarray")(image);
}

py::dict controlDict(const ControlInfo& control) {
  py::dict entry;
  entry["label"] = control.label;
  entry["keyword"] = control.keyword;
  entry["option"] = py::str("s{}").format(control.index + 1);
  entry["minimum"] = control.minimum;
  entry["maximum"] = control.maximum;
  entry["default"] = control.defaultValue;
  entry["entries"] = control.entries;
  return entry;
}

py::list effectDicts() {
  py::list effects;
  for (const EffectInfo* info : catalogue->effects()) {
    py::dict effect;
    effect["name"] = info->name;
    effect["display_name"] = info->displayName;
    effect["summary"] = info->summary;
    effect["description"] = info->description;
    effect["minimum_size"] = info->minimumSize;
    effect["needs_distinct_colours"] = info->needsDistinctColours;
    effect["has_texture"] = info->hasTexture;
    py::list controls;
    for (const ControlInfo& control : info->controls) controls.append(controlDict(control));
    effect["controls"] = controls;
    if (info->hasTexture) {
      py::dict texture;
      texture["types"] = info->texture.types;
      texture["type"] = info->texture.type;
      texture["scaling"] = info->texture.scaling;
      texture["relief"] = info->texture.relief;
      texture["light"] = info->texture.light;
      texture["invert"] = info->texture.invert;
      effect["texture"] = texture;
    } else {
      effect["texture"] = py::none();
    }
    effects.append(effect);
  }
  return effects;
}

// The values the options give, checked as a run would check them.
void checkOptions(const std::string& name, const py::dict& keywords) {
  LoadedEffect& effect = catalogue->effect(name);
  cli::FileJob job;
  const cli::ApplyOptions options = applyOptionsOf(effect.info(), keywords, &job);
  const py::gil_scoped_release release;
  effect.inspect([&](const host::PluginLibrary& plugin) {
    host::ParameterBlock block;
    cli::applyToParameters(options, plugin, block.values);
  });
}

// One run of `effect`: parameters from the options, then `filter`, which
// returns the run's report; raises what stopped it.
template <typename Filter>
void runEffect(const std::string& name, LoadedEffect& effect, const cli::ApplyOptions& options,
               PythonListener& listener, Filter filter) {
  cli::RunReport report;
  Refusal refusal;
  runReleased(name, listener, [&] {
    effect.run([&](const host::PluginLibrary& plugin) {
      host::ParameterBlock block;
      cli::applyToParameters(options, plugin, block.values);
      cli::FilterRequest request = cli::filterRequestOf(options);
      request.showProgress = false;
      report = filter(plugin, block, request);
      if (!report.ok) refusal = refusalOf(plugin, report, listener.messages());
    });
  });
  listener.finish(report.ok);
  if (!report.ok) raiseEffectError(name, refusal);
}

py::array applyToArray(const std::string& name, const py::object& image, const py::dict& keywords,
                       const py::object& progress) {
  LoadedEffect& effect = catalogue->effect(name);
  const cli::ApplyOptions options = applyOptionsOf(effect.info(), keywords, nullptr);
  const py::array array = asArray(image);
  const ArrayPixels pixels = arrayPixels(array);
  cli::Image filtered;
  {
    const py::gil_scoped_release release;
    filtered = imageOf(pixels);
  }
  PythonListener listener(progress, name);
  runEffect(name, effect, options, listener,
            [&](const host::PluginLibrary& plugin, host::ParameterBlock& block, const cli::FilterRequest& request) {
              return cli::runEffect(plugin, block, request, filtered, listener);
            });
  return arrayOf(std::move(filtered), pixels);
}

void applyToFile(const std::string& name, const std::string& input, const std::string& output, const py::dict& keywords,
                 const py::object& progress) {
  LoadedEffect& effect = catalogue->effect(name);
  cli::FileJob job;
  job.input = input;
  job.output = output;
  job.keepOrientation = "rotate=False";
  const cli::ApplyOptions options = applyOptionsOf(effect.info(), keywords, &job);
  PythonListener listener(progress, name);
  runEffect(name, effect, options, listener,
            [&](const host::PluginLibrary& plugin, host::ParameterBlock& block, const cli::FilterRequest& request) {
              return cli::filterFile(plugin, block, request, job, listener);
            });
}

}  // namespace
}  // namespace tessary::python

PYBIND11_MODULE(_tessary, module) {
  using namespace tessary::python;
  module.doc() = "The compiled part of the tessary package; use the package itself.";
  tessary::host::setHostDirectory(packageParent(), TESSARY_PLUGINS_FROM_PACKAGES);
  catalogue = new EffectCatalogue();
  effectErrorType = PyErr_NewExceptionWithDoc(
      "tessary.EffectError",
      "An effect refused to run or was stopped. `message` is the plug-in's own message (or the host's reason), "
      "`code` the system's error code (3 image too small, 18 equal colours, -108 out of memory, ...) or the "
      "plug-in's result, `effect` the effect's name.",
      PyExc_RuntimeError, nullptr);
  if (effectErrorType == nullptr) throw py::error_already_set();
  module.add_object("EffectError", py::handle(effectErrorType));
  py::register_local_exception_translator(&translateFailure);
  module.def("effects", &effectDicts, "Every effect found, as dicts.");
  module.def("load_failures", [] { return catalogue->failures(); }, "Why plug-ins found could not be loaded.");
  module.def("check_options", &checkOptions, py::arg("effect"), py::arg("options"));
  module.def("apply", &applyToArray, py::arg("effect"), py::arg("image"), py::arg("options"), py::arg("progress"));
  module.def("apply_file", &applyToFile, py::arg("effect"), py::arg("input"), py::arg("output"), py::arg("options"),
             py::arg("progress"));
}
