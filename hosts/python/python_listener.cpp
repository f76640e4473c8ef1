/*
 * Connects a run that proceeds without the GIL back to Python. Progress reports and Ctrl-C checks
 * take the GIL briefly through withPython; any Python exception raised there sets the stop flag
 * and is stored. finish, called with the GIL after the run, re-raises that exception or else turns
 * notices and messages into UserWarnings.
 */
#include "hosts/python/python_listener.h"

namespace py = pybind11;

namespace tessary::python {
namespace {

// How often a run on the main thread looks for Ctrl-C.
constexpr std::chrono::milliseconds signalInterval(50);

}  // namespace

PythonListener::PythonListener(py::object progress, std::string effect)
    : progress_(std::move(progress)), effect_(std::move(effect)), lastSignalCheck_(std::chrono::steady_clock::now()) {
  if (!progress_.is_none() && !PyCallable_Check(progress_.ptr())) {
    throw py::type_error("progress must be a function of the fraction done, not " +
                         std::string(Py_TYPE(progress_.ptr())->tp_name));
  }
  const py::module_ threading = py::module_::import("threading");
  const py::object mainIdent = threading.attr("main_thread")().attr("ident");
  // Python runs signal handlers only on the main thread, so only a run started there looks for
  // Ctrl-C.
  mainThread_ = mainIdent.equal(threading.attr("get_ident")());
}

template <typename Call>
void PythonListener::withPython(Call call) {
  const py::gil_scoped_acquire gil;
  try {
    call();
  } catch (py::error_already_set& raised) {
    // Only the first exception is kept; later ones are dropped because the run is already
    // stopping.
    if (!raised_) raised_.emplace(std::move(raised));
    stop_ = true;
  }
}

void PythonListener::message(const std::string& text) { messages_.push_back(text); }

void PythonListener::notice(const std::string& about, const std::string& text) { notices_.push_back(about + ": " + text); }

void PythonListener::progress(std::int32_t done, std::int32_t total) {
  if (progress_.is_none() || stop_ || total <= 0) return;
  // The fraction is clamped to [0, 1]. For example, done 3 of total 7 gives 0.43 and percent 42,
  // and later calls that stay at 42 percent do not call the function.
  const double fraction = done <= 0 ? 0.0 : done >= total ? 1.0 : static_cast<double>(done) / total;
  const int percent = static_cast<int>(fraction * 100);
  if (percent == percent_) return;  // the caller hears of each whole percent once
  percent_ = percent;
  withPython([&] {
    const py::object answer = progress_(fraction);
    // None means carry on, and any false answer such as False or 0 stops the run; if the truth
    // test itself fails, that error is kept like any other.
    if (answer.is_none()) return;
    const int carryOn = PyObject_IsTrue(answer.ptr());
    if (carryOn < 0) throw py::error_already_set();
    if (carryOn == 0) stop_ = true;
  });
}

bool PythonListener::stopRequested() {
  // Off the main thread only the progress function's answer can stop the run; on it, signals are
  // checked at most once every 50 ms.
  if (stop_ || !mainThread_) return stop_;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSignalCheck_ < signalInterval) return false;
  lastSignalCheck_ = now;
  withPython([] {
    // PyErr_CheckSignals runs Python's signal handlers, so the KeyboardInterrupt from Ctrl-C
    // becomes the stored exception and stops the run.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  });
  return stop_;
}

void PythonListener::finish(bool succeeded) {
  if (raised_) {
    py::error_already_set raised = std::move(*raised_);
    // The stored exception is cleared before it is thrown, so a later call to finish does not
    // raise it again.
    raised_.reset();
    throw raised;
  }
  const py::object warn = py::module_::import("warnings").attr("warn");
  for (const std::string& notice : notices_) warn(notice, py::handle(PyExc_UserWarning), 2);
  // On failure, the messages have already become the refusal's text, so they are not repeated as
  // warnings.
  if (!succeeded) return;
  for (const std::string& text : messages_) warn(effect_ + ": " + text, py::handle(PyExc_UserWarning), 2);
}

}  // namespace tessary::python
