#include "hosts/tessary/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/tessary/failure.h"
#include "hosts/tessary/terminal.h"

namespace tessary::cli {
namespace {

Failure cannotWrite(const std::string& path, const std::string& reason) {
  return Failure(exitImageFile, "cannot write " + path + ": " + reason);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names, through any symbolic links; the path itself when
// it names nothing yet.
std::string finalTarget(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The file mode a newly created file gets: 0666 less the umask.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void writeTo(int descriptor, const std::string& path, const WriteOptions& options, const ImageInfo& info,
             const RowFill& fill) {
  std::string reason;
  if (!writeImage(descriptor, options, info, fill, reason)) throw cannotWrite(path, reason);
}

// Throws when `folder` cannot take the output `path`.
void folderProblem(const std::string& folder, const std::string& path) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) throw cannotWrite(path, "the folder " + folder + " does not exist");
  if (!S_ISDIR(status.st_mode)) throw cannotWrite(path, folder + " is not a folder");
  if (access(folder.c_str(), W_OK | X_OK) != 0) throw cannotWrite(path, "the folder " + folder + " is not writable");
}

}  // namespace

void checkOutputPath(const std::string& path) {
  if (path == "-") return;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) throw cannotWrite(path, "it is a folder");
  folderProblem(folderOf(finalTarget(path)), path);
}

void checkOutputFolder(const std::string& folder) { folderProblem(folder, folder); }

void saveImage(const std::string& path, const WriteOptions& options, const Image& image) {
  saveImage(path, options, image, rowsOf(image));
}

void saveImage(const std::string& path, const WriteOptions& options, const ImageInfo& info, const RowFill& fill) {
  if (path == "-") {
    writeTo(STDOUT_FILENO, "standard output", options, info, fill);
    return;
  }
  const std::string target = finalTarget(path);
  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {  // a FIFO or device: written as it is
    const int descriptor = open(target.c_str(), O_WRONLY);
    if (descriptor < 0) throw cannotWrite(path, std::strerror(errno));
    writeTo(descriptor, path, options, info, fill);
    close(descriptor);
    return;
  }
  std::string temporary = folderOf(target) + "/.tessary-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) throw cannotWrite(path, std::strerror(errno));
  fchmod(descriptor, exists ? existing.st_mode & 07777 : newFileMode());
  try {
    writeTo(descriptor, path, options, info, fill);
  } catch (...) {
    close(descriptor);
    std::remove(temporary.c_str());
    throw;
  }
  const bool closed = close(descriptor) == 0;
  const int error = errno;
  if (interrupted()) {
    std::remove(temporary.c_str());
    throw Failure(exitStopped, "stopped");
  }
  if (!closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameError = closed ? errno : error;
    std::remove(temporary.c_str());
    throw cannotWrite(path, std::strerror(renameError));
  }
}

}  // namespace tessary::cli
