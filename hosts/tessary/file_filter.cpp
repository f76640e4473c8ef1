#include "hosts/tessary/file_filter.h"

#include <exception>
#include <future>
#include <memory>
#include <thread>

#include "hosts/common/band_run.h"
#include "hosts/tessary/colour_planes.h"
#include "hosts/tessary/output_file.h"
#include "hosts/tessary/row_reader.h"
#include "hosts/tessary/streamed_bands.h"
#include "hosts/tessary/streamed_image.h"

namespace tessary::cli {
namespace {

// Rows read ahead of an effect that runs the picture whole.
constexpr int readAheadRows = 64;

std::string displayName(const std::string& path, const char* stream) { return path == "-" ? stream : path; }

void noteLostAlpha(const FileJob& job, const WriteOptions& write, const ImageInfo& result, RunListener& listener) {
  if ((write.format == "jpg" || write.format == "ppm") && result.hasAlpha()) {
    listener.notice(displayName(job.output, "standard output"),
                    std::string(write.format == "jpg" ? "JPEG" : "PPM") + " keeps no alpha; it is left out");
  }
}

// Runs `filter` while another thread writes the rows `fill` gives as they
// are done. A failed run stops `image` and with it the writing, and the
// output is not made: a written file takes its name only once the run has
// ended well.
template <typename Rows, typename Filter>
RunReport filterWhileWriting(const FileJob& job, WriteOptions write, Rows& image, const RowFill& fill, Filter filter) {
  // The effect's progress stands for the writing, which keeps pace with it.
  write.progress = false;
  std::exception_ptr writeFailure;
  std::promise<bool> runEnded;
  std::thread writing([&, ended = runEnded.get_future()]() mutable {
    try {
      saveImage(
          job.output, write, image.result(), fill,
          [&ended] {
            if (!ended.get()) throw Failure(exitStopped, "stopped");
          });
    } catch (...) {
      writeFailure = std::current_exception();
      image.stop();
    }
  });
  RunReport report;
  std::exception_ptr runFailure;
  try {
    report = filter();
  } catch (...) {
    runFailure = std::current_exception();
  }
  if (runFailure || !report.ok) image.stop();
  runEnded.set_value(!runFailure && report.ok);
  writing.join();
  // The first cause is said: a failed write, unless it failed for want of
  // rows the run did not give.
  if (writeFailure && !image.refusedRows()) std::rethrow_exception(writeFailure);
  if (runFailure) std::rethrow_exception(runFailure);
  return report;
}

}  // namespace

std::string outputFormatNamed(const std::string& name, const std::string& option) {
  std::string format = lowerCase(name);
  if (format == "jpeg") format = "jpg";
  if (format == "tiff") format = "tif";
  if (!isOutputFormat(format)) throw usageError(option + " must be one of " + outputFormats + ", not '" + format + "'");
  return format;
}

RunReport filterFile(const host::PluginLibrary& plugin, host::ParameterBlock& block, const FilterRequest& request,
                     const FileJob& job, RunListener& listener) {
  if (job.output != "-" && job.format.empty() && formatOfName(job.output).empty()) {
    throw usageError("the output file must end in .png, .jpg, .jpeg, .tif, .tiff, .webp, .gif or .ppm, or " +
                     request.optionPrefix + "format must name its format: " + job.output);
  }
  checkOutputPath(job.output);
  std::string reason;
  if (!startImageLibrary(reason)) throw Failure(exitImageFile, reason);
  const std::string inputName = displayName(job.input, "standard input");
  ImageReader reader;
  const ReadResult read = reader.open(job.input, ReadOptions{job.rotate, job.keepOrientation});
  if (!read.ok) throw Failure(exitImageFile, "cannot read " + inputName + ": " + read.reason);
  for (const std::string& notice : read.notices) listener.notice(inputName, notice);
  if (listener.stopRequested()) throw Failure(exitStopped, plugin.name() + ": stopped");

  const auto nextRow = [&reader](std::uint8_t* row, std::string& failure) {
    if (reader.next(row)) return true;
    failure = reader.failure();
    return false;
  };
  const auto readingDone = [&reader] { reader.pause(); };
  WriteOptions write{!job.format.empty()                 ? job.format
                     : !formatOfName(job.output).empty() ? formatOfName(job.output)
                                                         : reader.info().sourceFormat,
                     job.quality, request.showProgress};
  const host::RunSettings settings = runSettings(request, block, reader.info().width, reader.info().height);
  const int planes = planesOf(reader.info().channels, request.grey);
  const int reach = request.threads > 1 ? host::rowReachOf(plugin, reader.info().width, reader.info().height,
                                                           planes, settings)
                                        : -1;
  if (reach >= 0) {
    host::BandOptions options = host::bandOptions(request.threads);
    options.mostBandRows = StreamedBands::mostBandRows(reader.info().rowBytes(), options.threads, reach);
    const int minimumRows = plugin.constants().minimumSize;
    StreamedBands image(reader.info(), request.grey, nextRow, readingDone, inputName,
                        host::cutBands(settings.filterRect, reach, minimumRows, options), options.threads);
    noteLostAlpha(job, write, image.result(), listener);
    const RowFill fill = [&image](int y, std::uint8_t* row, std::string& failure) {
      return image.resultRow(y, row, failure);
    };
    return filterWhileWriting(job, write, image, fill, [&] {
      return reportRun(plugin, block, settings, listener,
                       [&](const host::RunSettings& run, const host::RunCallbacks& callbacks) {
                         return host::runBands(plugin, image.bands(), image, image.result().width,
                                               image.result().height, planes, run, callbacks, options);
                       });
    });
  }

  // The rows are read ahead of the effect on a thread of their own.
  auto ahead = std::make_shared<RowReader>(nextRow, reader.info().height, reader.info().rowBytes(), readAheadRows,
                                           readingDone);
  const auto nextAhead = [ahead, y = 0](std::uint8_t* row, std::string& failure) mutable {
    if (!ahead->row(y, row)) {
      failure = ahead->failure();
      return false;
    }
    ahead->keepFrom(++y);
    return true;
  };
  StreamedImage image(reader.info(), request.grey, nextAhead, inputName);
  noteLostAlpha(job, write, image.result(), listener);
  const auto filter = [&] {
    const RunReport run = runEffect(plugin, block, request, image, listener);
    if (run.ok && !image.readRest()) throw Failure(exitImageFile, image.failure());
    image.endRun(run.ok);
    return run;
  };
  const RowFill after = [&image](int y, std::uint8_t* row, std::string& failure) {
    return image.resultRow(y, row, failure);
  };
  // A file is written behind the effect, and again after the run when the
  // effect goes back over its rows; a stream gets the rows only after it.
  RunReport report;
  if (writtenAsItGoes(job.output)) {
    report = filter();
  } else {
    const RowFill behind = [&image](int y, std::uint8_t* row, std::string& failure) {
      return image.finishedRow(y, row, failure);
    };
    report = filterWhileWriting(job, write, image, behind, filter);
    if (!image.wentBack()) return report;
  }
  if (report.ok) saveImage(job.output, write, image.result(), after);
  return report;
}

}  // namespace tessary::cli
