// One effect applied to an image: the image's colour planes are handed to
// the plug-in in grey or RGB mode, alpha is kept aside unchanged. The
// command line and the Python module share the run; each hears of its
// messages, progress and stops in its own way.
#pragma once

#include <functional>
#include <optional>

#include "hosts/common/filter_run.h"
#include "hosts/tessary/apply_options.h"
#include "hosts/tessary/image_file.h"
#include "hosts/common/plugin_library.h"
#include "hosts/tessary/failure.h"
#include "hosts/tessary/terminal.h"

namespace tessary::cli {

struct FilterRequest {
  std::optional<RectOption> rect;  // the whole image when absent
  bool grey = false;               // filter an RGB image as grey
  std::uint8_t foreground[3] = {0, 0, 0};
  std::uint8_t background[3] = {255, 255, 255};
  std::int32_t memory = host::defaultMemoryLimit;
  int threads = 1;            // threads filtering the picture, in bands where the effect allows
  std::string label;          // the image's name, put before messages in a batch
  bool showProgress = true;   // a progress bar on a terminal
  std::string optionPrefix = "--";  // put before an option's name in messages
};

FilterRequest filterRequestOf(const ApplyOptions& options);

// What a run tells the host that started it, and asks of it.
class RunListener {
 public:
  virtual ~RunListener() = default;
  // A message the plug-in showed; one about the texture file names it.
  virtual void message(const std::string& text) = 0;
  virtual void progress(std::int32_t done, std::int32_t total) = 0;
  // Polled while the effect runs: true stops it.
  virtual bool stopRequested() = 0;
  // What was changed in the image `about` (a file's name) on its way in or out.
  virtual void notice(const std::string& about, const std::string& text) = 0;
};

// How a run ended.
struct RunReport {
  bool ok = false;
  std::int16_t result = 0;  // the plug-in's result, 0 after success
  bool stopped = false;     // the listener stopped it
  std::string reason;       // why it failed in the host's words; "" when the plug-in's message says it
};

// The settings of a run of `request` with the values in `block` on a
// width x height image. Throws a usage Failure when the rectangle does not
// lie inside the image.
host::RunSettings runSettings(const FilterRequest& request, host::ParameterBlock& block, int width, int height);

// A run made with the settings and the callbacks that tell the listener.
using RunWith = std::function<host::RunOutcome(const host::RunSettings&, const host::RunCallbacks&)>;

// Makes the run `run` with `settings`, the listener hearing of its
// messages, progress and stops. Throws an image-file Failure when rows
// cannot be read or kept.
RunReport reportRun(const host::PluginLibrary& plugin, const host::ParameterBlock& block, host::RunSettings settings,
                    RunListener& listener, const RunWith& run);

// Filters the image `rows` serves with the values in `block`. Throws a usage
// Failure when the rectangle does not lie inside the image, an image-file
// Failure when rows cannot be read or kept.
RunReport runEffect(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                    host::RowServer& rows, RunListener& listener);
// Filters `image` in place, as the other, on request.threads threads; its
// pixels are gone after a failure.
RunReport runEffect(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                    Image& image, RunListener& listener);

// The error code (core/errors.h, or resultOutOfMemory) whose message the
// plug-in showed as `text` (as a listener hears it), or 0 for none of them.
int messageCode(const host::PluginLibrary& plugin, const std::string& text);

// The command line's listener: messages on stderr as "tessary: [IMAGE: ]
// EFFECT: TEXT", a progress bar on a terminal, Ctrl-C stops.
class TerminalListener : public RunListener {
 public:
  TerminalListener(const host::PluginLibrary& plugin, const FilterRequest& request);
  void message(const std::string& text) override;
  void progress(std::int32_t done, std::int32_t total) override;
  bool stopRequested() override;
  void notice(const std::string& about, const std::string& text) override;
  // Prints why the run failed unless the plug-in has said it; exitSuccess
  // or exitStopped.
  ExitStatus finish(const RunReport& report);

 private:
  ProgressBar bar_;
  std::string prefix_;
  bool showProgress_;
};

// Filters the image `rows` serves with the values in `block`, telling the
// terminal. Returns exitSuccess, or exitStopped with the reason printed;
// throws an image-file Failure when rows cannot be read or kept.
ExitStatus filterRows(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                      host::RowServer& rows);

// Filters `image` in place, as filterRows.
ExitStatus filterImage(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                       Image& image);

}  // namespace tessary::cli
