// tessary: applies Tessary's effects to PNG, JPEG and TIFF files from the
// command line, loading each plug-in library as a host application does.
#include <cstdio>
#include <cstring>

#include "hosts/tessary/commands.h"

namespace {

const char* const usage =
    "Usage:\n"
    "  tessary list [EFFECT...]                    every effect in a line, or the named ones in full\n"
    "                                              with their controls, ranges and defaults\n"
    "  tessary apply EFFECT INPUT OUTPUT [options] PNG, JPEG or TIFF in and out\n"
    "  tessary demo [IMAGE] [OUTDIR]               every effect at its defaults, with an HTML\n"
    "                                              contact sheet (default OUTDIR demo-out)\n"
    "  tessary settings EFFECT                     the effect's saved settings and their values\n"
    "  tessary settings EFFECT save NAME [value options] [--replace]\n"
    "                                              save values (others: the defaults) as NAME\n"
    "  tessary settings EFFECT remove NAME         remove a saved setting\n"
    "  tessary --help | --version\n"
    "\n"
    "Options of apply:\n"
    "  --s1 N --s2 N --s3 N      control values (for a list control, the 0-based index)\n"
    "  --set LABEL=VALUE         the same by label, e.g. --set detail=7, --set \"grain type\"=clumped\n"
    "  --fg RRGGBB --bg RRGGBB   foreground and background colours (default 000000, ffffff)\n"
    "  --texture brick|burlap|canvas|sandstone|FILE.tif\n"
    "  --scaling N --relief N --invert --light N\n"
    "                            texture controls (texture effects only)\n"
    "  --rect X,Y,W,H            filter only this rectangle\n"
    "  --grey                    filter as a grey image\n"
    "  --setting NAME            start from a saved setting; the options above override it\n"
    "  --memory BYTES            the memory the effect may use (default 67108864)\n"
    "\n"
    "Value options of settings save: --s1/--s2/--s3, --set, --setting and the texture controls.\n"
    "Saved settings live in the collection's file (Tomex2.set or Tomex3.set) in\n"
    "$TESSARY_SETTINGS_DIR, else $XDG_CONFIG_HOME/tessary, else ~/.config/tessary; the\n"
    "Windows plug-ins keep the same file beside themselves.\n"
    "\n"
    "Plug-ins are found in TESSARY_PLUGIN_PATH (directories separated by ':') and in ../lib\n"
    "beside this program. Exit status: 0 done; 1 the effect stopped (message printed, or\n"
    "Ctrl-C); 2 usage error; 3 image file that cannot be read or written.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tessary::cli;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string command = arguments.empty() ? "" : arguments[0];
  const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  try {
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(usage, stdout);
      return exitSuccess;
    }
    if (command == "--version") {
      std::printf("tessary %s\n", TESSARY_VERSION);
      return exitSuccess;
    }
    if (command == "list") return listEffects(rest);
    if (command == "apply") return applyEffect(rest);
    if (command == "demo") return runDemo(rest);
    if (command == "settings") return storedSettings(rest);
    std::fputs(usage, stderr);
    return exitUsage;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tessary: %s\n", failure.what());
    return failure.status;
  }
}
