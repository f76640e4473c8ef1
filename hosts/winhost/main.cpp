// winhost: a Win32 host for the end-to-end tests. It loads a plug-in DLL and
// drives ENTRYPOINT1 as the host application does (about box, Effect
// Settings dialog, a filter run on a PGM or PPM image), prints every message
// box the plug-in shows, drives its dialogs from a script, and reports what
// came back.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/filter_run.h"
#include "hosts/common/option_values.h"
#include "hosts/winhost/dialog_driver.h"
#include "hosts/winhost/help_engine.h"
#include "hosts/winhost/inspect.h"
#include "hosts/winhost/netpbm.h"
#include "plugin/floating_point.h"

namespace tessary::winhost {
namespace {

// Status 1 and 4 are not described here: 1 also covers a bad pixel request, and 4 is the
// watchdog's timeout.
const char* const usage =
    "Usage: winhost PLUGIN.dll inspect\n"
    "       winhost PLUGIN.dll about [--script FILE]\n"
    "       winhost PLUGIN.dll selector N\n"
    "       winhost PLUGIN.dll run INPUT.pgm|ppm OUTPUT.pgm|ppm [options]\n"
    "       winhost help show FILE.hlp TOPIC...   (see help_engine.h)\n"
    "       winhost help window\n"
    "Options of run:\n"
    "  --s1 N --s2 N --s3 N          slider values of the parameter block\n"
    "  --texture-type N --scaling N --relief N --invert N --light N --texture-file PATH\n"
    "  --fg RRGGBB --bg RRGGBB       host colours (default 000000, ffffff)\n"
    "  --rect X,Y,W,H                filterRect (default the whole image)\n"
    "  --memory BYTES                memoryLimit (default 67108864)\n"
    "  --dialog                      selector 1 (the Effect Settings dialog) before prepare\n"
    "  --repeat                      then the host's repeat run: the same block, no selector 1;\n"
    "                                OUTPUT is the repeat run's image\n"
    "  --plugin-block                no parameter block: the plug-in creates one\n"
    "  --abort-after N               abortProc answers stop from continue call N on\n"
    "Options of about and run:\n"
    "  --script FILE                 drive the dialogs (see dialog_driver.h)\n"
    "  --timeout SECONDS             give up after this long (default 60)\n"
    "  --mxcsr N --x87-control N     the floating-point state set before the plug-in is loaded,\n"
    "                                as a host may leave it; reported as kept or changed at the end\n"
    "Prints 'message: TEXT' for every message box, 'result: R selector S', 'block: ...'\n"
    "and 'progress: ...'. Exit status 0 success, 1 non-zero result, 2 usage, 3 file.\n";

enum Exit { exitSuccess = 0, exitResult = 1, exitUsage = 2, exitFile = 3, exitTimeout = 4 };

struct Options {
  std::string plugin, command, input, output, script;
  // Each slot is set only when its option was given, so `fillBlock` leaves untouched the defaults
  // of the fields that were not.
  std::optional<long> fields[8];  // s1 s2 s3 type scaling relief invert light
  std::string textureFile;
  std::uint8_t foreground[3] = {0, 0, 0}, background[3] = {255, 255, 255};
  std::optional<host::RectValue> rect;
  long memory = host::defaultMemoryLimit;
  bool dialog = false, pluginBlock = false, repeat = false;
  long abortAfter = -1, timeout = 60, selector = 0;
  std::optional<long> mxcsr, x87Control;
};

const char* const fieldOptions[8] = {"--s1", "--s2", "--s3", "--texture-type", "--scaling", "--relief", "--invert", "--light"};

// Returns false for anything that should print the usage text: fewer than two words, an unknown or
// valueless option, a bad number or the wrong count of positional arguments for the command.
bool parse(int argc, char** argv, Options& options) {
  if (argc < 3) return false;
  options.plugin = argv[1];
  options.command = argv[2];
  std::vector<std::string> positional;
  for (int i = 3; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    auto number = [&](long& into) {
      // The next argument is consumed only when one exists. A missing or non-integer value makes
      // the option fail, which returns usage.
      std::optional<long> value = hasValue ? host::parseInteger(argv[++i]) : std::nullopt;
      if (value) into = *value;
      return value.has_value();
    };
    int field = 0;
    while (field < 8 && argument != fieldOptions[field]) ++field;
    long value = 0;
    if (field < 8) {
      if (!number(value)) return false;
      options.fields[field] = value;
    } else if (argument == "--texture-file" && hasValue) {
      options.textureFile = argv[++i];
    } else if ((argument == "--fg" || argument == "--bg") && hasValue) {
      if (!host::parseColour(argv[++i], argument == "--fg" ? options.foreground : options.background)) return false;
    } else if (argument == "--rect" && hasValue) {
      options.rect = host::parseRect(argv[++i]);
      if (!options.rect) return false;
    } else if (argument == "--memory") {
      if (!number(options.memory)) return false;
    } else if (argument == "--abort-after") {
      if (!number(options.abortAfter)) return false;
    } else if (argument == "--timeout") {
      if (!number(options.timeout)) return false;
    } else if (argument == "--mxcsr" || argument == "--x87-control") {
      if (!number(value)) return false;
      (argument == "--mxcsr" ? options.mxcsr : options.x87Control) = value;
    } else if (argument == "--script" && hasValue) {
      options.script = argv[++i];
    } else if (argument == "--dialog") {
      options.dialog = true;
    } else if (argument == "--repeat") {
      options.repeat = true;
    } else if (argument == "--plugin-block") {
      options.pluginBlock = true;
    } else if (argument[0] == '-') {
      return false;
    } else {
      positional.push_back(argument);
    }
  }
  if (options.command == "run" && positional.size() == 2) {
    options.input = positional[0];
    options.output = positional[1];
    return true;
  }
  if (options.command == "selector" && positional.size() == 1) {
    const std::optional<long> selector = host::parseInteger(positional[0]);
    options.selector = selector.value_or(0);
    return selector.has_value();
  }
  // `inspect` and `about` take no positional arguments.
  return positional.empty() && (options.command == "inspect" || options.command == "about");
}

DWORD WINAPI watchdog(LPVOID seconds) {
  // The default of 60 seconds means 60000 ms. ExitProcess then ends the host wherever the main
  // thread is, even inside a plug-in dialog.
  Sleep(static_cast<DWORD>(reinterpret_cast<INT_PTR>(seconds)) * 1000);
  std::printf("winhost: timed out\n");
  std::fflush(stdout);
  ExitProcess(exitTimeout);
}

// The host's record for the parent window, and the about record pointing at it.
HWND parentWindow = nullptr;
// The about call receives the address of this pointer, so the plug-in reaches `parentWindow`
// through two levels of indirection.
void* platformData = &parentWindow;

struct Counters {
  long continueCalls = 0, progressCalls = 0, abortAfter = -1;
  std::int32_t done = 0, total = 0;
};

bool abortAfterCalls(void* context) {
  auto* counters = static_cast<Counters*>(context);
  ++counters->continueCalls;  // abortProc is polled once per continue call
  // With `--abort-after 3`, calls 1 and 2 answer continue and call 3 onward answers stop; with the
  // default of -1 the answer is never stop.
  return counters->abortAfter >= 0 && counters->continueCalls >= counters->abortAfter;
}

void countProgress(std::int32_t done, std::int32_t total, void* context) {
  auto* counters = static_cast<Counters*>(context);
  ++counters->progressCalls;
  counters->done = done;
  counters->total = total;
}

void fillBlock(const Options& options, EffectParameters& values) {
  std::int16_t* fields[8] = {&values.slider1,        &values.slider2,       &values.slider3,
                             &values.textureType,    &values.textureScaling, &values.textureRelief,
                             &values.textureInvert,  &values.lightPosition};
  for (int i = 0; i < 8; ++i) {
    // Values are cut to 16 bits.
    if (options.fields[i]) *fields[i] = static_cast<std::int16_t>(*options.fields[i]);
  }
  // At most size-1 characters are copied, so the last byte of `texturePath` is never written here.
  std::strncpy(values.texturePath, options.textureFile.c_str(), sizeof values.texturePath - 1);
}

void printBlock(const EffectParameters* values) {
  if (values == nullptr) return;
  std::printf("block: %d %d %d %d %d %d %d %d %s\n", values->slider1, values->slider2, values->slider3,
              values->textureType, values->textureScaling, values->textureRelief, values->textureInvert,
              values->lightPosition, values->texturePath);
}

// A block the plug-in created is movable memory it locked; the host frees it.
void freePluginBlock(void* handle) {
  // The plug-in's block is identified by the pointer it locked, so GlobalHandle recovers the
  // handle before unlocking and freeing it.
  HGLOBAL memory = GlobalHandle(handle);
  GlobalUnlock(memory);
  GlobalFree(memory);
}

int run(EntryPoint entry, const Options& options) {
  host::Planes source;
  std::string reason;
  if (!readNetpbm(options.input, source, reason)) {
    std::printf("winhost: %s\n", reason.c_str());
    return exitFile;
  }
  host::Planes destination = source;
  host::ParameterBlock block;
  fillBlock(options, block.values);
  host::RunSettings settings;
  const host::RectValue rect = options.rect.value_or(host::RectValue{0, 0, source.width, source.height});
  // Rect16 is ordered top, left, bottom, right. `--rect 10,20,30,40` gives top 20, left 10, bottom
  // 60, right 40.
  settings.filterRect = Rect16{static_cast<std::int16_t>(rect.y), static_cast<std::int16_t>(rect.x),
                               static_cast<std::int16_t>(rect.y + rect.height), static_cast<std::int16_t>(rect.x + rect.width)};
  std::memcpy(settings.foreground, options.foreground, 3);
  std::memcpy(settings.background, options.background, 3);
  settings.memoryLimit = static_cast<std::int32_t>(options.memory);
  settings.withDialog = options.dialog;
  // With `--plugin-block` no handle is passed, so the plug-in must create its own block.
  settings.paramHandle = options.pluginBlock ? nullptr : block.handle();
  settings.platformData = &parentWindow;
  Counters counters;
  counters.abortAfter = options.abortAfter;
  const host::RunCallbacks callbacks{abortAfterCalls, countProgress, &counters};
  host::RunOutcome outcome = host::runFilter(entry, source, destination, settings, callbacks);
  // The repeat runs only after a clean first run. It reuses the block the first run left and
  // starts again from an untouched copy of the source, and the same counters keep adding up across
  // both runs.
  if (options.repeat && outcome.result == 0 && !outcome.badRequest) {
    std::printf("result: %d selector %d\n", outcome.result, outcome.selector);
    settings.withDialog = false;
    settings.paramHandle = outcome.paramHandle;
    destination = source;
    outcome = host::runFilter(entry, source, destination, settings, callbacks);
  }

  std::printf("result: %d selector %d\n", outcome.result, outcome.selector);
  if (outcome.badRequest) std::printf("winhost: the plug-in asked for pixels outside the image\n");
  printBlock(parametersOf(outcome.paramHandle));
  std::printf("progress: %ld calls, last %d of %d\n", counters.progressCalls, counters.done, counters.total);
  // Only a block the plug-in created is freed here; the host's own block stays with `block`.
  if (options.pluginBlock && outcome.paramHandle != nullptr) freePluginBlock(outcome.paramHandle);
  // On failure no output file is written.
  if (outcome.result != 0 || outcome.badRequest) return exitResult;
  if (!writeNetpbm(options.output, destination, reason)) {
    std::printf("winhost: %s\n", reason.c_str());
    return exitFile;
  }
  return exitSuccess;
}

// Whether the processor's control settings are still the host's own; the
// status flags may have changed on the way.
void reportFloatingPointState(const FloatingPointState& hostState) {
  // Only the control parts are compared, so status flags the plug-in raised do not count as a
  // change.
  const bool kept = FloatingPointState::current().controls() == hostState.controls();
  std::printf("floating point: %s\n", kept ? "kept" : "changed");
}

int runWinhost(int argc, char** argv) {
  // `help` is checked before parsing because it takes no plug-in argument.
  if (argc >= 2 && std::strcmp(argv[1], "help") == 0) return runHelpCommand(argc - 2, argv + 2);
  Options options;
  if (!parse(argc, argv, options)) {
    std::fputs(usage, stderr);
    return exitUsage;
  }
  std::vector<ScriptStep> steps;
  std::string reason;
  if (!options.script.empty() && !readScript(options.script, steps, reason)) {
    std::printf("winhost: %s\n", reason.c_str());
    return exitUsage;
  }
  // The watchdog starts before the plug-in is loaded, so a hang during loading also ends with
  // status 4.
  CreateThread(nullptr, 0, watchdog, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(options.timeout)), 0, nullptr);
  FloatingPointState hostState = FloatingPointState::current();
  if (options.mxcsr) hostState.sse = static_cast<std::uint32_t>(*options.mxcsr);
  if (options.x87Control) hostState.x87 = static_cast<std::uint16_t>(*options.x87Control);
  // The chosen state is installed before LoadLibraryA, so the plug-in's module initialisation
  // already runs under it.
  hostState.install();

  HMODULE plugin = LoadLibraryA(options.plugin.c_str());
  if (plugin == nullptr) {
    std::printf("winhost: cannot load %s (error %lu)\n", options.plugin.c_str(), GetLastError());
    return exitFile;
  }
  // `inspect` never calls the plug-in, so it needs neither the entry point nor the script driver.
  if (options.command == "inspect") {
    inspectPlugin(plugin);
    return exitSuccess;
  }
  auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(plugin, "ENTRYPOINT1")));
  if (entry == nullptr) {
    std::printf("winhost: %s exports no ENTRYPOINT1\n", options.plugin.c_str());
    return exitFile;
  }
  // The driver starts on this thread before the entry point is called, so dialogs and message
  // boxes the plug-in opens here are hooked. Even with no script, message boxes are still printed
  // and closed.
  startDriving(std::move(steps));
  int status = exitSuccess;
  if (options.command == "run") {
    status = run(entry, options);
  } else {
    // about: the about record's first field is platformData; selector N: an
    // empty record.
    FilterRecord record{};
    record.platformData = &parentWindow;
    // The result starts non-zero, so an entry point that never writes it still counts as failed
    // and exits with status 1.
    std::int16_t result = 0x7777;
    const bool about = options.command == "about";
    // `selector N` is cut to 16 bits.
    const auto selector = static_cast<std::int16_t>(about ? long{selectorAbout} : options.selector);
    entry(selector, about ? static_cast<void*>(&platformData) : &record, nullptr, &result);
    std::printf("result: %d selector %d\n", result, selector);
    status = result == 0 ? exitSuccess : exitResult;
  }
  // Steps left over usually mean a dialog closed earlier than the script expected.
  if (unfinishedSteps() > 0) std::printf("winhost: %d script steps were not carried out\n", unfinishedSteps());
  // The state is checked while the plug-in is still loaded and before the hook is removed.
  reportFloatingPointState(hostState);
  stopDriving();
  std::fflush(stdout);
  return status;
}

}  // namespace
}  // namespace tessary::winhost

int main(int argc, char** argv) { return tessary::winhost::runWinhost(argc, argv); }
