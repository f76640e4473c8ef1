/*
 * Finds, checks and loads the native plug-in libraries a host runs. The search order comes from
 * pluginDirectories, which reads TESSARY_PLUGIN_PATH and the host's place; setHostDirectory can
 * change that place before any lookup. A PluginLibrary goes from open or openCopy to load, which
 * resolves the exported functions and the effect's constants, and ends in close, which unloads the
 * library and resets every field. Later calls to string, listEntries and defaultParameters rely on
 * a successful load, because they call the resolved functions or read the constants without
 * checking them.
 */
#include "hosts/common/plugin_library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

namespace tessary::host {
namespace {

std::string executableDirectory() {
  char path[PATH_MAX];
  // readlink does not add a terminating NUL, so one byte is held back and the returned length
  // marks where the path ends.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string full(path, static_cast<std::size_t>(length));
  // Cuts the path at its last slash, so "/opt/tessary/bin/tessary" becomes "/opt/tessary/bin".
  return full.substr(0, full.rfind('/'));
}

bool fileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string temporaryDirectory() {
  const char* folder = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is ignored, so the copy of a plug-in always goes under an absolute
  // folder.
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

// Copies the file at `path` into the open descriptor `out`; false with errno set.
bool copyFile(const std::string& path, int out) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[65536];
  ssize_t got = 0;
  while ((got = read(in, buffer, sizeof buffer)) > 0) {
    // A write may store fewer bytes than asked, so each block is written in pieces until all `got`
    // bytes are out; an interrupted write is retried.
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = write(out, buffer + written, static_cast<std::size_t>(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        ::close(in);
        return false;
      }
      written += put;
    }
  }
  // close may change errno, so the value from a failed read is kept across it for the caller.
  const int saved = errno;
  ::close(in);
  errno = saved;
  // The loop ends at end of file (0) or on a read error (-1), and only end of file counts as
  // success.
  return got == 0;
}

// Where the host sits, and where make install puts the plug-ins from there,
// so an installed tree finds its own plug-ins wherever it is unpacked.
struct HostPlace {
  std::string directory;  // empty: the executable's
  std::string installedPlugins = TESSARY_PLUGINS_FROM_BINDIR;
};

// A function-local static, so the place is set up on first use and setHostDirectory and
// pluginDirectories share one instance.
HostPlace& hostPlace() {
  static HostPlace place;
  return place;
}

constexpr const char* libraryPrefix = "lib";
constexpr const char* librarySuffix = ".so";

}  // namespace

bool isPluginName(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::vector<std::string> pluginDirectories() {
  std::vector<std::string> directories;
  if (const char* path = std::getenv("TESSARY_PLUGIN_PATH")) {
    std::string list = path;
    std::size_t start = 0;
    // Splits on ':' and drops empty pieces: "a::b:" gives "a" and "b". The `<=` lets the last
    // piece, which has no ':' after it, be read; start then moves past the end and the loop stops.
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start) directories.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  const HostPlace& place = hostPlace();
  const std::string host = place.directory.empty() ? executableDirectory() : place.directory;
  directories.push_back(host + "/../lib");
  directories.push_back(host + "/" + place.installedPlugins);
  directories.push_back(TESSARY_INSTALLED_PLUGIN_DIR);
  return directories;
}

void setHostDirectory(const std::string& directory, const std::string& installedPlugins) {
  hostPlace() = {directory, installedPlugins};
}

std::vector<std::string> availablePlugins() {
  std::set<std::string> names;
  for (const std::string& directory : pluginDirectories()) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = readdir(dir)) {
      const std::string file = entry->d_name;
      const std::size_t prefix = std::char_traits<char>::length(libraryPrefix);
      const std::size_t suffix = std::char_traits<char>::length(librarySuffix);
      // A file name has to be longer than prefix plus suffix, so "lib.so" (6 <= 3 + 3) is skipped
      // and "libfoo.so" yields "foo".
      if (file.size() <= prefix + suffix || file.compare(0, prefix, libraryPrefix) != 0 ||
          file.compare(file.size() - suffix, suffix, librarySuffix) != 0) {
        continue;
      }
      const std::string name = file.substr(prefix, file.size() - prefix - suffix);
      if (!isPluginName(name)) continue;
      // Only libraries that describe themselves as plug-ins.
      void* handle = dlopen((directory + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) continue;
      // Counts a library only when it exports both the describe function and the entry point; the
      // set sorts the names and keeps a name found in several directories once.
      if (dlsym(handle, describeExport) != nullptr && dlsym(handle, "ENTRYPOINT1") != nullptr) names.insert(name);
      dlclose(handle);
    }
    closedir(dir);
  }
  return {names.begin(), names.end()};
}

bool PluginLibrary::load(const std::string& path, const std::string& name, std::string& reason) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    reason = std::string("cannot load ") + path + ": " + dlerror();
    return false;
  }
  // The optional row-reach export is resolved but not required: when it is missing, rowReach()
  // reports -1.
  auto describe = reinterpret_cast<TessaryDescribeFunction>(dlsym(handle_, describeExport));
  entry_ = reinterpret_cast<EntryPoint>(dlsym(handle_, "ENTRYPOINT1"));
  loadString_ = reinterpret_cast<TessaryLoadStringFunction>(dlsym(handle_, loadStringExport));
  setMessageHandler_ = reinterpret_cast<TessarySetMessageHandlerFunction>(dlsym(handle_, setMessageHandlerExport));
  rowReach_ = reinterpret_cast<TessaryRowReachFunction>(dlsym(handle_, rowReachExport));
  if (describe == nullptr || entry_ == nullptr || loadString_ == nullptr || setMessageHandler_ == nullptr ||
      (constants_ = describe()) == nullptr) {
    reason = path + " is not a Tessary plug-in";
    return false;
  }
  name_ = name;
  path_ = path;
  return true;
}

bool PluginLibrary::open(const std::string& name, std::string& reason) {
  // Unloads any library already held before the search, so a failed open leaves this object empty.
  close();
  if (!isPluginName(name)) {
    reason = "unknown effect '" + name + "'";
    return false;
  }
  for (const std::string& directory : pluginDirectories()) {
    const std::string path = directory + "/" + libraryPrefix + name + librarySuffix;
    // The first directory holding a readable file wins; when that file will not load, the later
    // directories are not tried.
    if (fileExists(path)) return load(path, name, reason);
  }
  reason = "unknown effect '" + name + "' (see 'tessary list')";
  return false;
}

bool PluginLibrary::reload(std::string& reason) {
  // Copied first because open calls close, which clears name_.
  const std::string name = name_;
  return open(name, reason);
}

bool PluginLibrary::openCopy(const PluginLibrary& original, std::string& reason) {
  close();
  // The loader shares one instance among all names of one file, so the copy
  // is a file of its own; it is unlinked once mapped.
  std::string copy = temporaryDirectory() + "/tessary-" + original.name_ + "-XXXXXX.so";
  // mkstemps fills in the XXXXXX and keeps the last 3 characters, ".so", so the loader still sees
  // a library name.
  const int out = mkstemps(copy.data(), 3);
  if (out < 0) {
    reason = "cannot copy " + original.path_ + ": " + std::strerror(errno);
    return false;
  }
  const bool copied = copyFile(original.path_, out);
  // Saved before close, which may change errno, so the copy failure's reason stays accurate.
  const int saved = errno;
  ::close(out);
  const bool loaded = copied ? load(copy, original.name_, reason) : false;
  if (!copied) reason = "cannot copy " + original.path_ + ": " + std::strerror(saved);
  // Unlinked whether or not the load worked; a loaded library stays mapped, and no temporary file
  // is left behind.
  unlink(copy.c_str());
  // load recorded the temporary path; the original file's path is put back so that later copies
  // made from this one read a file that still exists.
  if (loaded) path_ = original.path_;
  return loaded;
}

void PluginLibrary::setMessageHandler(platform::MessageHandler handler, void* context) const {
  // Recorded in mutable fields so that a const library can still report the handler that is in
  // force.
  messageHandler_ = handler;
  messageContext_ = context;
  setMessageHandler_(handler, context);
}

void PluginLibrary::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  constants_ = nullptr;
  entry_ = nullptr;
  loadString_ = nullptr;
  setMessageHandler_ = nullptr;
  rowReach_ = nullptr;
  messageHandler_ = nullptr;
  messageContext_ = nullptr;
  name_.clear();
  path_.clear();
}

PluginLibrary::~PluginLibrary() { close(); }

std::string PluginLibrary::string(unsigned id) const {
  // loadString_ is given the buffer size, and the result is read up to its first NUL.
  char buffer[2048];  // room for a full description
  loadString_(id, buffer, sizeof buffer);
  return buffer;
}

std::vector<std::string> PluginLibrary::listEntries() const {
  std::vector<std::string> entries;
  // Reads ids 500 to 599 and stops at the first "0" or empty string, so at most 100 entries come
  // back.
  for (unsigned id = 500; id < 600; ++id) {
    std::string entry = string(id);
    if (entry == "0" || entry.empty()) break;
    entries.push_back(entry);
  }
  return entries;
}

EffectParameters PluginLibrary::defaultParameters() const {
  // Value-initialised, so for an effect without a texture every texture field stays zero.
  EffectParameters parameters{};
  parameters.slider1 = constants_->sliders[0].defaultValue;
  parameters.slider2 = constants_->sliders[1].defaultValue;
  parameters.slider3 = constants_->sliders[2].defaultValue;
  if (constants_->hasTexture) {
    const TextureDefaults& texture = constants_->texture;
    parameters.textureType = texture.type;
    parameters.textureScaling = texture.scaling;
    parameters.textureRelief = texture.relief;
    parameters.textureInvert = texture.invert;
    parameters.lightPosition = texture.lightPosition;
  }
  return parameters;
}

}  // namespace tessary::host
