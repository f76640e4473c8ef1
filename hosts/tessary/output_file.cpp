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

// The file an output is written into before it takes its name. Where the
// file system allows, it has no name at all until it is complete, so a run
// killed half way leaves nothing behind; elsewhere it is a named temporary
// file beside the output. Whatever was not given its name is discarded.
class PendingFile {
 public:
  // `path` names the output in messages.
  PendingFile(const std::string& folder, const std::string& path) : folder_(folder), path_(path) {
    descriptor_ = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (descriptor_ >= 0 && access(linkSource().c_str(), F_OK) == 0) return;
    if (descriptor_ >= 0) close(descriptor_);  // it could never be given a name
    name_ = folder + "/.tessary-XXXXXX";
    descriptor_ = mkstemp(name_.data());
    if (descriptor_ < 0) throw cannotWrite(path, std::strerror(errno));
  }
  ~PendingFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!name_.empty()) unlink(name_.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int descriptor() const { return descriptor_; }

  // Gives the complete file the name `target`, replacing what had it in one step.
  void moveTo(const std::string& target) {
    if (name_.empty()) {
      if (linkat(AT_FDCWD, linkSource().c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
      if (errno != EEXIST) throw cannotWrite(path_, std::strerror(errno));
      nameInFolder();  // a link cannot replace a file: a named one is renamed over it
    }
    const bool closed = close(descriptor_) == 0;
    const int closeError = errno;
    descriptor_ = -1;
    if (!closed) throw cannotWrite(path_, std::strerror(closeError));
    if (std::rename(name_.c_str(), target.c_str()) != 0) throw cannotWrite(path_, std::strerror(errno));
    name_.clear();
  }

 private:
  std::string linkSource() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

  // Links the unnamed file under a temporary name no other file has.
  void nameInFolder() {
    const std::string stem = folder_ + "/.tessary-" + std::to_string(getpid()) + "-";
    for (int attempt = 0;; ++attempt) {
      const std::string name = stem + std::to_string(attempt);
      if (linkat(AT_FDCWD, linkSource().c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = name;
        return;
      }
      if (errno != EEXIST) throw cannotWrite(path_, std::strerror(errno));
    }
  }

  std::string folder_, path_;
  int descriptor_ = -1;
  std::string name_;  // the file's temporary name, "" while it has none
};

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

bool writtenAsItGoes(const std::string& path) {
  if (path == "-") return true;
  struct stat existing {};
  return stat(finalTarget(path).c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
}

void saveImage(const std::string& path, const WriteOptions& options, const Image& image) {
  saveImage(path, options, image, rowsOf(image));
}

void saveImage(const std::string& path, const WriteOptions& options, const ImageInfo& info, const RowFill& fill,
               const std::function<void()>& beforeNaming) {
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
  PendingFile pending(folderOf(target), path);
  fchmod(pending.descriptor(), exists ? existing.st_mode & 07777 : newFileMode());
  writeTo(pending.descriptor(), path, options, info, fill);
  if (interrupted()) throw Failure(exitStopped, "stopped");
  if (beforeNaming) beforeNaming();
  pending.moveTo(target);
}

}  // namespace tessary::cli
