// What the wine test files share: the Windows build under test and the wine
// loader that runs it (from run_under_wine.sh), the native build beside it,
// and running winhost.exe.
#pragma once

#include <string>
#include <vector>

#include "plugin/native_exports.h"
#include "tests/e2e/e2e_support.h"

namespace tessary::e2e {

extern const std::string windowsBuild;    // its DLLs and winhost.exe in bin/, the probes in tests/probe/
extern const std::string wine;            // the loader
extern const std::string winhost;
extern const std::string windowsPlugins;
extern const std::string windowsProbes;
extern const std::string nativePlugins;
extern const std::string nativeProbes;
extern const std::string tessary;         // the native command-line host
extern const std::string pictures;        // where screenshots are left for people to look at

// The plug-ins of the native build, which the Windows build must have too.
std::vector<std::string> nativePluginNames();

struct WinhostResult {
  int status;
  std::vector<std::string> lines;  // without the carriage returns of the Windows runtime
  std::string err;                 // what wine or winhost wrote to standard error
  bool has(const std::string& line) const;
  std::vector<std::string> startingWith(const std::string& prefix) const;
  std::string transcript() const;  // everything printed, for a failure's message
};

// winhost.exe under wine with `arguments`.
WinhostResult winhostRun(std::vector<std::string> arguments);

// A scratch folder holding a test pattern as in.ppm (in.pgm for grey), and
// the output path beside it.
struct Scratch {
  ScratchDirectory dir;
  std::string in, out;
  Pixels input;
  Scratch(int width, int height, int planes);
};

// A native plug-in library opened for what it says of itself.
class NativePlugin {
 public:
  explicit NativePlugin(const std::string& library);
  ~NativePlugin();
  NativePlugin(const NativePlugin&) = delete;
  NativePlugin& operator=(const NativePlugin&) = delete;
  bool opened() const { return constants_ != nullptr; }
  const EffectConstants& constants() const { return *constants_; }
  std::string string(unsigned id) const;

 private:
  void* library_ = nullptr;
  const EffectConstants* constants_ = nullptr;
  TessaryLoadStringFunction loadString_ = nullptr;
};

// Values of an effect's controls and texture settings.
struct EffectValues {
  int sliders[3];
  int textureType, scaling, relief, invert, light;
};

// The effect's defaults (the texture effects' own texture defaults).
EffectValues defaultValues(const EffectConstants& constants);

// The options that give both hosts `values`: tessary's for the controls the
// effect shows, winhost's for the whole parameter block.
struct HostOptions {
  std::vector<std::string> native, windows;
};
HostOptions valueOptions(const NativePlugin& plugin, const EffectValues& values);

// A rectangle of a picture; left -1 when it lies nowhere.
struct Region {
  int left = -1, top = -1, width = 0, height = 0;
};

// `image` cut to `region`.
Pixels cut(const Pixels& image, const Region& region);

// The sample photograph (or its grey version, or a part of it), as PNG for
// tessary and as PPM or PGM for winhost.
struct Photograph {
  ScratchDirectory dir;
  Pixels pixels;
  std::string png, netpbm;
  explicit Photograph(int planes, const Region* part = nullptr);
  // Independent of the plug-ins' own reduction: a plain average.
  static Pixels greyOf(const Pixels& rgb);
};

}  // namespace tessary::e2e
