// What a run started from Python tells it and asks of it: the plug-in's
// messages and the file notices, kept for after the run; progress handed to
// the caller's function, which stops the run by answering False; Ctrl-C,
// looked for now and then while the effect runs on the main thread.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hosts/tessary/filter_image.h"

namespace tessary::python {

class PythonListener : public cli::RunListener {
 public:
  // Made with the GIL held; `progress` is None or a callable.
  PythonListener(pybind11::object progress, std::string effect);

  // Called by the run, without the GIL.
  void message(const std::string& text) override;
  void progress(std::int32_t done, std::int32_t total) override;
  bool stopRequested() override;
  void notice(const std::string& about, const std::string& text) override;

  const std::vector<std::string>& messages() const { return messages_; }

  // After the run, with the GIL: raises what the progress function or a
  // signal handler raised; else warns of the notices, and of the plug-in's
  // messages when the run `succeeded`.
  void finish(bool succeeded);

 private:
  // Runs `call` with the GIL; an exception it raises stops the run and is
  // kept for finish().
  template <typename Call>
  void withPython(Call call);

  pybind11::object progress_;
  std::string effect_;
  bool mainThread_ = false;
  bool stop_ = false;
  int percent_ = -1;
  std::chrono::steady_clock::time_point lastSignalCheck_;
  std::optional<pybind11::error_already_set> raised_;
  std::vector<std::string> messages_, notices_;
};

}  // namespace tessary::python
