#include "hosts/common/band_run.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tessary::host {
namespace {

// Rows filtered twice (the reach either side of every seam) against the
// rows kept: bands of at least this many times the reach cost little more.
constexpr int bandRowsPerReach = 16;
constexpr int smallestChosenBand = 128;

int rectRows(const Rect16& rect) { return rect.bottom - rect.top; }

void swallowMessage(const char*, int, void*) {}

// Where the host had the plug-in's messages go.
struct HostMessages {
  platform::MessageHandler handler;
  void* context;
};

// What every band's thread shares: the bands still to take, the first
// failure, the progress of each thread, the messages to pass on. The host
// hears of messages and progress, and is asked whether to stop, only on the
// thread that started the run.
class BandScheduler {
 public:
  BandScheduler(const HostMessages& host, const std::vector<Band>& bands, BandRows& rows,
                const RunCallbacks& callbacks, int threads)
      : host_(host), bands_(bands), rows_(rows), callbacks_(callbacks), partial_(threads, 0), running_(threads) {
    for (const Band& band : bands) totalRows_ += band.bottom - band.top;
  }

  // The next band to filter, once it may start; null when none is left or
  // the run is to stop.
  const Band* take() {
    const std::lock_guard<std::mutex> lock(taking_);
    if (next_ >= bands_.size() || abortRequested()) return nullptr;
    const Band& band = bands_[next_++];
    if (rows_.admit(band)) return &band;
    RunOutcome refused;
    refused.rowFailure = rows_.failure().empty() ? "the run stopped" : rows_.failure();
    fail(refused);
    return nullptr;
  }

  // Ends the run for every thread with the first outcome that failed.
  void fail(const RunOutcome& outcome) {
    {
      const std::lock_guard<std::mutex> lock(state_);
      if (failed_) return;
      failed_ = true;
      failure_ = outcome;
      changed_.notify_all();
    }
    rows_.stop();
  }

  // Whether the band's runs are to stop: one failed, or the host asked.
  bool abortRequested() {
    const std::lock_guard<std::mutex> lock(state_);
    return failed_ || hostStopped_;
  }

  // Thread `thread` is `done` of `total` through a band of `rows` rows, or
  // has finished it.
  void progress(int thread, int rows, std::int32_t done, std::int32_t total, bool finished) {
    const std::lock_guard<std::mutex> lock(state_);
    if (finished) {
      finishedRows_ += rows;
      partial_[thread] = 0;
    } else {
      partial_[thread] = total > 0 ? static_cast<std::int64_t>(rows) * std::clamp(done, 0, total) / total : 0;
    }
    // The host hears of each thousandth once, not of every row of every band.
    const std::int64_t step = totalRows_ > 0 ? rowsDone() * 1000 / totalRows_ : 0;
    if (step == reportedStep_ && !finished) return;
    reportedStep_ = step;
    progressChanged_ = true;
    changed_.notify_all();
  }

  // A message a copy showed, passed on once for each text.
  void message(const char* text, int icon) {
    const std::lock_guard<std::mutex> lock(state_);
    if (shownMessages_.insert(text).second) waitingMessages_.emplace_back(text, icon);
    changed_.notify_all();
  }

  void threadEnded() {
    const std::lock_guard<std::mutex> lock(state_);
    --running_;
    changed_.notify_all();
  }

  // On the host's thread until every band's thread has ended: passes
  // messages and progress on and asks whether to stop. Returns the first
  // failure, or success.
  RunOutcome watch() {
    std::unique_lock<std::mutex> lock(state_);
    for (;;) {
      const bool ended = running_ == 0;
      std::vector<std::pair<std::string, int>> messages;
      messages.swap(waitingMessages_);
      std::int64_t reportRows = -1;
      if (progressChanged_) {
        reportRows = rowsDone();
        progressChanged_ = false;
      }
      lock.unlock();
      for (const auto& [text, icon] : messages) {
        if (host_.handler != nullptr) host_.handler(text.c_str(), icon, host_.context);
      }
      if (reportRows >= 0 && callbacks_.progress != nullptr) {
        callbacks_.progress(static_cast<std::int32_t>(reportRows), static_cast<std::int32_t>(totalRows_),
                            callbacks_.context);
      }
      // As a run on one thread looks after its last row too.
      const bool stop = callbacks_.aborted != nullptr && callbacks_.aborted(callbacks_.context);
      lock.lock();
      if (stop) hostStopped_ = true;
      if (ended) break;
      changed_.wait_for(lock, pollInterval);
    }
    if (failed_) return failure_;
    RunOutcome outcome;
    if (hostStopped_) {
      // Every band was done when the host asked to stop.
      outcome.result = resultStop;
      outcome.selector = selectorContinue;
    }
    return outcome;
  }

 private:
  static constexpr std::chrono::milliseconds pollInterval{20};

  // With state_ held.
  std::int64_t rowsDone() const {
    std::int64_t done = finishedRows_;
    for (const std::int64_t part : partial_) done += part;
    return done;
  }

  const HostMessages host_;
  const std::vector<Band>& bands_;
  BandRows& rows_;
  const RunCallbacks& callbacks_;
  std::mutex taking_, state_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  bool failed_ = false, hostStopped_ = false, progressChanged_ = false;
  RunOutcome failure_;
  std::int64_t totalRows_ = 0, finishedRows_ = 0, reportedStep_ = -1;
  std::vector<std::int64_t> partial_;
  int running_;
  std::set<std::string> shownMessages_;
  std::vector<std::pair<std::string, int>> waitingMessages_;
};

// The rows one band's run is served: source rows as read, destination rows
// starting as the source's, of which only the band's own are kept.
class BandServer : public RowServer {
 public:
  BandServer(BandRows& rows, const Band& band, int width, int height, int planes)
      : RowServer(width, height, planes),
        rows_(rows),
        band_(band),
        rowBytes_(static_cast<std::size_t>(width) * planes),
        kept_(static_cast<std::size_t>(band.bottom - band.top), false) {}

  const std::uint8_t* sourceRows(int top, int bottom, std::int32_t& rowBytes) override {
    served_.resize(rowBytes_ * (bottom - top));
    if (!fill(top, bottom, served_.data())) return nullptr;
    rowBytes = static_cast<std::int32_t>(rowBytes_);
    return served_.data();
  }

  std::uint8_t* destinationRows(int top, int bottom, std::int32_t& rowBytes) override {
    written_.resize(rowBytes_ * (bottom - top));
    if (!fill(top, bottom, written_.data())) return nullptr;
    writtenTop_ = top;
    writtenBottom_ = bottom;
    rowBytes = static_cast<std::int32_t>(rowBytes_);
    return written_.data();
  }

  bool keepDestinationRows() override {
    for (int y = std::max(writtenTop_, band_.top); y < std::min(writtenBottom_, band_.bottom); ++y) {
      if (!rows_.keepRow(y, written_.data() + rowBytes_ * (y - writtenTop_))) return false;
      kept_[y - band_.top] = true;
    }
    return true;
  }

  // Keeps the band's rows the plug-in never wrote as the source has them.
  bool keepUnwritten() {
    for (int y = band_.top; y < band_.bottom; ++y) {
      if (kept_[y - band_.top]) continue;
      written_.resize(rowBytes_);
      if (!rows_.sourceRow(y, written_.data()) || !rows_.keepRow(y, written_.data())) return false;
    }
    return true;
  }

  std::string failure() const override {
    const std::string why = rows_.failure();
    return why.empty() ? "the run stopped" : why;
  }

 private:
  bool fill(int top, int bottom, std::uint8_t* out) {
    for (int y = top; y < bottom; ++y) {
      if (!rows_.sourceRow(y, out + rowBytes_ * (y - top))) return false;
    }
    return true;
  }

  BandRows& rows_;
  const Band& band_;
  std::size_t rowBytes_;
  std::vector<std::uint8_t> served_, written_;
  std::vector<bool> kept_;
  int writtenTop_ = 0, writtenBottom_ = 0;
};

// What a band's thread hands its copy's callbacks.
struct BandThread {
  BandScheduler& scheduler;
  int index;
  int bandRows = 0;
};

bool bandAborted(void* context) { return static_cast<BandThread*>(context)->scheduler.abortRequested(); }

void bandProgress(std::int32_t done, std::int32_t total, void* context) {
  auto* thread = static_cast<BandThread*>(context);
  thread->scheduler.progress(thread->index, thread->bandRows, done, total, false);
}

void bandMessage(const char* text, int icon, void* context) {
  static_cast<BandScheduler*>(context)->message(text, icon);
}

// Filters bands with `instance` until none is left or the run stops.
// `values` are the parameters every band starts from; the first band's run
// leaves its own in `firstValues`.
void filterBands(const PluginLibrary& instance, int index, BandScheduler& scheduler, BandRows& rows, int width,
                 int height, int planes, const RunSettings& settings, const Band* first, const EffectParameters& values,
                 EffectParameters& firstValues) {
  BandThread thread{scheduler, index};
  const RunCallbacks callbacks{bandAborted, bandProgress, &thread};
  while (const Band* band = scheduler.take()) {
    ParameterBlock block;
    block.values = values;
    RunSettings bandSettings = settings;
    bandSettings.withDialog = false;
    bandSettings.paramHandle = block.handle();
    bandSettings.filterRect.top = static_cast<std::int16_t>(band->runTop);
    bandSettings.filterRect.bottom = static_cast<std::int16_t>(band->runBottom);
    thread.bandRows = band->bottom - band->top;
    BandServer server(rows, *band, width, height, planes);
    RunOutcome outcome = runFilter(instance.entry(), server, bandSettings, callbacks);
    if (outcome.result == 0 && !outcome.badRequest && outcome.rowFailure.empty() && !server.keepUnwritten()) {
      outcome.rowFailure = server.failure();
    }
    if (outcome.result != 0 || outcome.badRequest || !outcome.rowFailure.empty()) {
      scheduler.fail(outcome);
      break;
    }
    if (band == first) firstValues = block.values;
    rows.finished(*band);
    scheduler.progress(index, thread.bandRows, 0, 0, true);
  }
  scheduler.threadEnded();
}

}  // namespace

int processorCount() {
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof usable, &usable) == 0) return std::max(1, CPU_COUNT(&usable));
  return 1;
}

BandOptions bandOptions(int threads) {
  BandOptions options;
  options.threads = threads > 0 ? threads : processorCount();
  if (const char* rows = std::getenv("TESSARY_BAND_ROWS")) options.bandRows = std::max(0, std::atoi(rows));
  return options;
}

int rowReachOf(const PluginLibrary& plugin, int width, int height, int planes, const RunSettings& settings) {
  // A copy of its own works it out, so the library that may yet run the
  // picture whole starts as if untouched; the run proper shows any message.
  PluginLibrary copy;
  std::string reason;
  if (!copy.openCopy(plugin, reason)) return -1;
  copy.setMessageHandler(swallowMessage, nullptr);
  RunSettings probe = settings;
  probe.withDialog = false;
  const RunOutcome outcome = prepareOnly(copy.entry(), width, height, planes, probe);
  return outcome.result == 0 ? copy.rowReach() : -1;
}

std::vector<Band> cutBands(const Rect16& rect, int reach, int minimumRows, const BandOptions& options) {
  const int rows = rectRows(rect);
  std::vector<Band> bands;
  if (rows <= 0) return bands;
  int bandRows = options.bandRows;
  if (bandRows <= 0) {
    // As many bands as keep the rows filtered twice few, a multiple of the
    // threads so that they end together.
    const int threads = std::max(1, options.threads);
    const int longest = std::max(smallestChosenBand, bandRowsPerReach * std::max(reach, 0));
    int count = (rows + longest - 1) / longest;
    count = std::max(threads, (count + threads - 1) / threads * threads);
    bandRows = (rows + count - 1) / count;
    if (options.mostBandRows > 0) bandRows = std::min(bandRows, options.mostBandRows);
  }
  for (int top = rect.top; top < rect.bottom; top += bandRows) {
    const int bottom = std::min<int>(top + bandRows, rect.bottom);
    Band band{top, bottom, std::max<int>(rect.top, top - reach), std::min<int>(rect.bottom, bottom + reach)};
    // More rows around a band only reach further than its windows do.
    band.runBottom = std::min<int>(rect.bottom, std::max(band.runBottom, band.runTop + minimumRows));
    band.runTop = std::max<int>(rect.top, std::min(band.runTop, band.runBottom - minimumRows));
    bands.push_back(band);
  }
  return bands;
}

RunOutcome runBands(const PluginLibrary& plugin, const std::vector<Band>& bands, BandRows& rows, int width, int height,
                    int planes, const RunSettings& settings, const RunCallbacks& callbacks, const BandOptions& options) {
  const int threads = std::clamp(options.threads, 1, static_cast<int>(std::max<std::size_t>(bands.size(), 1)));
  RunOutcome outcome;
  outcome.paramHandle = settings.paramHandle;
  auto& block = *static_cast<ParameterBlock*>(settings.paramHandle);

  // The host's own library filters too; the copies that load add threads.
  std::vector<const PluginLibrary*> instances{&plugin};
  std::vector<std::unique_ptr<PluginLibrary>> copies;
  for (int i = 1; i < threads; ++i) {
    auto copy = std::make_unique<PluginLibrary>();
    std::string reason;
    if (!copy->openCopy(plugin, reason)) break;
    instances.push_back(copy.get());
    copies.push_back(std::move(copy));
  }
  const HostMessages host{plugin.messageHandler(), plugin.messageContext()};
  BandScheduler scheduler(host, bands, rows, callbacks, static_cast<int>(instances.size()));
  for (const PluginLibrary* instance : instances) instance->setMessageHandler(bandMessage, &scheduler);
  const EffectParameters values = block.values;
  EffectParameters firstValues = values;
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    workers.emplace_back(filterBands, std::cref(*instances[i]), static_cast<int>(i), std::ref(scheduler), std::ref(rows), width, height,
                         planes, std::cref(settings), bands.data(), std::cref(values), std::ref(firstValues));
  }
  outcome = scheduler.watch();
  for (std::thread& worker : workers) worker.join();
  plugin.setMessageHandler(host.handler, host.context);
  outcome.paramHandle = settings.paramHandle;
  if (outcome.result == 0 && !outcome.badRequest && outcome.rowFailure.empty()) block.values = firstValues;
  return outcome;
}

namespace {

// Bands over two images whole in memory.
class PlanesBandRows : public BandRows {
 public:
  PlanesBandRows(const Planes& source, Planes& destination) : source_(source), destination_(destination) {}
  bool admit(const Band&) override { return !stopped_; }
  bool sourceRow(int y, std::uint8_t* row) override {
    std::memcpy(row, source_.row(y), source_.rowBytes());
    return !stopped_;
  }
  bool keepRow(int y, const std::uint8_t* row) override {
    std::memcpy(destination_.row(y), row, destination_.rowBytes());
    return true;
  }
  void finished(const Band&) override {}
  void stop() override { stopped_ = true; }
  std::string failure() const override { return ""; }

 private:
  const Planes& source_;
  Planes& destination_;
  std::atomic<bool> stopped_ = false;
};

}  // namespace

RunOutcome runInBands(const PluginLibrary& plugin, const Planes& source, Planes& destination,
                      const RunSettings& settings, const RunCallbacks& callbacks, const BandOptions& options) {
  if (options.threads > 1 && settings.paramHandle != nullptr && !settings.withDialog) {
    int reach = rowReachOf(plugin, source.width, source.height, source.planes, settings);
    if (reach < 0 && options.evenWhenNotLocal) reach = 0;
    if (reach >= 0) {
      PlanesBandRows rows(source, destination);
      return runBands(plugin, cutBands(settings.filterRect, reach, plugin.constants().minimumSize, options), rows, source.width, source.height,
                      source.planes, settings, callbacks, options);
    }
  }
  return runFilter(plugin.entry(), source, destination, settings, callbacks);
}

}  // namespace tessary::host
