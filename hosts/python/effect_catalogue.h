// The effects the Python module offers: every plug-in found when the module
// is imported, described once, each with the lock its runs take. A plug-in
// keeps process-wide state (its random generator, the framework's state),
// so runs of one effect wait for each other and each starts from a freshly
// loaded library, as a run of `tessary apply` does; different effects run
// at the same time.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/plugin_library.h"

namespace tessary::python {

struct ControlInfo {
  int index = 0;        // 0 ... 2: the s1 ... s3 it is
  std::string label;    // as the plug-in shows it, "Grain Type"
  std::string keyword;  // as Python names it, "grain_type"
  int minimum = 0, maximum = 0, defaultValue = 0;
  std::vector<std::string> entries;  // the list control's choices, else empty
};

struct TextureInfo {
  std::vector<std::string> types;  // the built-in textures, "brick" ...
  std::string type;                // the default one
  int scaling = 0, relief = 0, light = 0;
  bool invert = false;
};

struct EffectInfo {
  std::string name, displayName, summary, description;
  int minimumSize = 0;
  bool needsDistinctColours = false, hasTexture = false;
  std::vector<ControlInfo> controls;
  TextureInfo texture;  // texture effects only
};

// The keyword a control's label gives: lower case, each run of other
// characters than letters and digits one '_', none at either end.
std::string keywordOf(const std::string& label);

class LoadedEffect {
 public:
  LoadedEffect(std::unique_ptr<host::PluginLibrary> library, EffectInfo info);
  const EffectInfo& info() const { return info_; }

  // Calls work(library) with the library loaded afresh, one run of this
  // effect at a time. Throws an image-file Failure when it cannot be
  // loaded again.
  template <typename Work>
  void run(Work work) {
    refuseRunningThread();
    const std::lock_guard<std::mutex> lock(mutex_);
    const Running running(runner_);
    reload();
    work(static_cast<const host::PluginLibrary&>(*library_));
  }
  // Calls work(library) without a run, to read what the library says of itself.
  template <typename Work>
  void inspect(Work work) {
    refuseRunningThread();
    const std::lock_guard<std::mutex> lock(mutex_);
    work(static_cast<const host::PluginLibrary&>(*library_));
  }

 private:
  // Marks the thread running the effect for as long as it runs.
  struct Running {
    explicit Running(std::atomic<std::thread::id>& runner) : runner(runner) { runner = std::this_thread::get_id(); }
    ~Running() { runner = std::thread::id(); }
    std::atomic<std::thread::id>& runner;
  };

  void reload();
  // Throws for a call from inside a run of this effect on the same thread
  // (its progress function), which would wait for itself.
  void refuseRunningThread() const;

  std::mutex mutex_;
  std::atomic<std::thread::id> runner_;
  std::unique_ptr<host::PluginLibrary> library_;
  EffectInfo info_;
};

class EffectCatalogue {
 public:
  // Finds, loads and describes every plug-in; libraries that fail to load
  // are left out, with the reason kept.
  EffectCatalogue();
  std::vector<const EffectInfo*> effects() const;
  // The effect named `name`; throws a usage Failure for none.
  LoadedEffect& effect(const std::string& name);
  // Why plug-ins found could not be loaded, one line each.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  std::map<std::string, std::unique_ptr<LoadedEffect>> effects_;
  std::vector<std::string> failures_;
};

}  // namespace tessary::python
