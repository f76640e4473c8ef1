#include "hosts/tessary/file_filter.h"

#include "hosts/tessary/output_file.h"
#include "hosts/tessary/streamed_image.h"

namespace tessary::cli {
namespace {

std::string displayName(const std::string& path, const char* stream) { return path == "-" ? stream : path; }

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
  StreamedImage image(reader.info(), request.grey, nextRow, inputName);
  const RunReport report = runEffect(plugin, block, request, image, listener);
  if (!report.ok) return report;
  if (!image.readRest()) throw Failure(exitImageFile, image.failure());

  const WriteOptions write{!job.format.empty()                 ? job.format
                           : !formatOfName(job.output).empty() ? formatOfName(job.output)
                                                               : image.result().sourceFormat,
                           job.quality, request.showProgress};
  if ((write.format == "jpg" || write.format == "ppm") && image.result().hasAlpha()) {
    listener.notice(displayName(job.output, "standard output"),
                    std::string(write.format == "jpg" ? "JPEG" : "PPM") + " keeps no alpha; it is left out");
  }
  saveImage(job.output, write, image.result(),
            [&image](int y, std::uint8_t* row, std::string& failure) { return image.resultRow(y, row, failure); });
  return report;
}

}  // namespace tessary::cli
