// A native plug-in library loaded the way a host loads one, with what it
// tells about itself: constants, display name, control labels, list entries.
#pragma once

#include <string>
#include <vector>

#include "core/effect.h"
#include "core/effect_parameters.h"
#include "core/filter_record.h"
#include "plugin/native_exports.h"

namespace tessary::host {

class PluginLibrary {
 public:
  // Loads lib`name`.so from the first plug-in directory that has it; false
  // (with a reason) when there is none or it is not a plug-in.
  bool open(const std::string& name, std::string& reason);
  // Unloads and loads the library again, so that its state (the random
  // generator above all) is that of a fresh start; false with a reason.
  bool reload(std::string& reason);
  // Loads a second instance of `original`'s library from a private copy of
  // its file, so that the two keep separate state and can run at once;
  // false with a reason.
  bool openCopy(const PluginLibrary& original, std::string& reason);
  ~PluginLibrary();
  PluginLibrary() = default;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const EffectConstants& constants() const { return *constants_; }
  const std::string& name() const { return name_; }
  EntryPoint entry() const { return entry_; }
  void setMessageHandler(platform::MessageHandler handler, void* context) const;
  // The handler and context the host last gave.
  platform::MessageHandler messageHandler() const { return messageHandler_; }
  void* messageContext() const { return messageContext_; }
  // How many rows above and below an output row the effect reads, as it
  // worked out at the last prepare call; -1 when its rows are not local.
  int rowReach() const { return rowReach_ != nullptr ? rowReach_() : -1; }

  std::string string(unsigned id) const;
  std::string displayName() const { return string(201); }
  // What the effect does, in one line (string 205) and in full (string 206).
  std::string summary() const { return string(205); }
  std::string description() const { return string(206); }
  // Label of control 0 ... 2.
  std::string label(int control) const { return string(202 + control); }
  // Entries of the control list (strings 500 ... until "0"): the second
  // control's choices, or the texture types of a texture effect.
  std::vector<std::string> listEntries() const;
  // The controls' and (texture effects) the texture settings' defaults.
  EffectParameters defaultParameters() const;

 private:
  void close();
  // Loads the library at `path` as the plug-in `name`; false with a reason.
  bool load(const std::string& path, const std::string& name, std::string& reason);

  void* handle_ = nullptr;
  std::string name_, path_;
  const EffectConstants* constants_ = nullptr;
  EntryPoint entry_ = nullptr;
  TessaryLoadStringFunction loadString_ = nullptr;
  TessarySetMessageHandlerFunction setMessageHandler_ = nullptr;
  TessaryRowReachFunction rowReach_ = nullptr;
  mutable platform::MessageHandler messageHandler_ = nullptr;
  mutable void* messageContext_ = nullptr;
};

// The directories searched, in order: each entry of TESSARY_PLUGIN_PATH,
// then ../lib beside the host (the executable's resolved path, or the
// folder setHostDirectory names), then the plug-in folder of an installed
// tree seen from the host, then the folder make install fills.
std::vector<std::string> pluginDirectories();
// The folder the host's lookups start from, for a host that is itself a
// library loaded by some other program (the Python module), and the
// installed plug-in folder relative to it.
void setHostDirectory(const std::string& directory, const std::string& installedPlugins);
// Names of every plug-in found in those directories, sorted, each once.
std::vector<std::string> availablePlugins();
// A name a plug-in can have: lower-case letters, digits and '_' only.
bool isPluginName(const std::string& name);

}  // namespace tessary::host
