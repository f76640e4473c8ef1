// tessary apply EFFECT INPUT OUTPUT [options]
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/tessary/commands.h"
#include "hosts/tessary/filter_image.h"
#include "hosts/tessary/terminal.h"

namespace tessary::cli {
namespace {

void checkRect(const RectOption& rect, const Image& image) {
  if (rect.x + rect.width > image.width || rect.y + rect.height > image.height) {
    throw usageError("--rect " + std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
                     std::to_string(rect.width) + "," + std::to_string(rect.height) + " does not lie inside the " +
                     std::to_string(image.width) + " x " + std::to_string(image.height) + " image");
  }
}

// The file mode a newly created file gets: 0666 less the umask.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void saveImage(const std::string& path, const Image& image) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temporary = directory + "/.tessary-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) throw Failure(exitImageFile, "cannot write " + path + ": " + std::strerror(errno));
  fchmod(descriptor, newFileMode());
  close(descriptor);
  std::string reason;
  if (!writeImage(temporary, formatOfName(path), image, reason)) {
    std::remove(temporary.c_str());
    throw Failure(exitImageFile, "cannot write " + path + ": " + reason);
  }
  if (interrupted()) {
    std::remove(temporary.c_str());
    throw Failure(exitStopped, "stopped");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    throw Failure(exitImageFile, "cannot write " + path + ": " + std::strerror(error));
  }
}

ExitStatus applyEffect(const std::vector<std::string>& arguments) {
  const ApplyOptions options = parseApplyOptions(arguments);
  if (formatOfName(options.output) == ImageFormat::unknown) {
    throw usageError("the output file must end in .png, .jpg, .jpeg, .tif or .tiff: " + options.output);
  }
  host::PluginLibrary plugin;
  std::string reason;
  if (!plugin.open(options.effect, reason)) throw usageError(reason);
  host::ParameterBlock block;
  applyToParameters(options, plugin, block.values);

  catchInterrupt();
  Image image;
  const ReadResult read = readImage(options.input, image);
  if (!read.ok) throw Failure(exitImageFile, "cannot read " + options.input + ": " + read.reason);
  for (const std::string& notice : read.notices) std::fprintf(stderr, "tessary: %s: %s\n", options.input.c_str(), notice.c_str());
  if (options.rect) checkRect(*options.rect, image);

  const ExitStatus status = filterImage(plugin, block, filterRequestOf(options), image);
  if (status != exitSuccess) return status;
  if (formatOfName(options.output) == ImageFormat::jpeg && image.hasAlpha()) {
    std::fprintf(stderr, "tessary: %s: JPEG keeps no alpha; it is left out\n", options.output.c_str());
  }
  saveImage(options.output, image);
  return exitSuccess;
}

}  // namespace tessary::cli
