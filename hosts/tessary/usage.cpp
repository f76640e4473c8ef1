/*
 * Keeps the command line's help texts as fixed pieces and joins them into the whole usage and each
 * command's own help. The pieces for the command list, apply's options, the settings notes and the
 * closing notes on plug-in lookup and exit status are shared, so text changed in one shows in
 * every help that joins it. usageOf picks a joined text by command name and returns a pointer into
 * a function-local string that lasts to the end of the program.
 */
#include "hosts/tessary/usage.h"

namespace tessary::cli {
namespace {

// The list of commands, joined only into the whole usage; the second column starts at a fixed
// indent so continuation lines line up under it.
const char* const commandsUsage =
    "Usage:\n"
    "  tessary list [EFFECT...]                    every effect in a line, or the named ones in full\n"
    "                                              with their controls, ranges and defaults\n"
    "  tessary apply EFFECT INPUT OUTPUT [options] one image; '-' reads standard input or writes\n"
    "                                              standard output\n"
    "  tessary apply EFFECT INPUT... -o OUTDIR [options]\n"
    "  tessary apply EFFECT INPUT... --suffix TEXT [options]\n"
    "                                              many images, into OUTDIR or beside each input\n"
    "  tessary demo [IMAGE] [OUTDIR]               every effect at its defaults, with an HTML\n"
    "                                              contact sheet (default OUTDIR demo-out)\n"
    "  tessary settings EFFECT                     the effect's saved settings and their values\n"
    "  tessary settings EFFECT save NAME [value options] [--replace]\n"
    "                                              save values (others: the defaults) as NAME\n"
    "  tessary settings EFFECT remove NAME         remove a saved setting\n"
    "  tessary COMMAND --help                      the command's own help\n"
    "  tessary --help | --version\n";

// Joined into both the whole usage and apply's own help, so an option added here appears in both.
const char* const applyOptions =
    "Options of apply (also as --option=value; '--' ends the options):\n"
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
    "  --threads N               threads filtering one picture, in bands where the effect\n"
    "                            allows (default: one per processor, shared by -j)\n"
    "  -o OUTDIR                 write each output into OUTDIR under its input's name\n"
    "  --suffix TEXT             write each output beside its input, TEXT added to its name\n"
    "  -j N                      filter N images at a time (default: one per processor)\n"
    "  --format png|jpg|tif|webp|gif|ppm\n"
    "                            the output format (default: the output's extension, else\n"
    "                            the input's format)\n"
    "  --quality N               JPEG and WebP quality, 1 ... 100\n"
    "  --no-rotate               keep the pixels as stored instead of turning them upright by\n"
    "                            the EXIF orientation\n"
    "Images are read through libvips (PNG, JPEG, TIFF, WebP, GIF, PPM, HEIF and more); the\n"
    "colour profile, EXIF, XMP and resolution are kept where the output format holds them.\n";

// Shared by the whole usage and the settings command's help.
const char* const settingsNotes =
    "Value options of settings save: --s1/--s2/--s3, --set, --setting and the texture controls.\n"
    "Saved settings live in the collection's file (Tomex2.set or Tomex3.set) in\n"
    "$TESSARY_SETTINGS_DIR, else $XDG_CONFIG_HOME/tessary, else ~/.config/tessary; the\n"
    "Windows plug-ins keep the same file beside themselves.\n";

// Ends every joined help: the whole usage, apply, list, demo and settings each take it last.
const char* const closingNotes =
    "Plug-ins are found in TESSARY_PLUGIN_PATH (directories separated by ':'), in ../lib\n"
    "beside this program, then where 'make install' puts them. Exit status: 0 done; 1 the\n"
    "effect stopped (message printed, or Ctrl-C); 2 usage error; 3 image file that cannot\n"
    "be read or written.\n";

// Joins the pieces in order with one newline between them; each piece already ends in a newline,
// so the pieces come out separated by a blank line, e.g. {"a\n", "b\n"} gives "a\n\nb\n".
std::string joinedUsage(std::initializer_list<const char*> parts) {
  std::string text;
  for (const char* part : parts) {
    // No separator goes before the first piece, so the text never starts with a blank line.
    if (!text.empty()) text += '\n';
    text += part;
  }
  return text;
}

// Apply's own opening; the option table follows it from applyOptions rather than being written out
// again here.
const char* const applyUsage =
    "Usage:\n"
    "  tessary apply EFFECT INPUT OUTPUT [options]\n"
    "  tessary apply EFFECT INPUT... (-o OUTDIR | --suffix TEXT) [options]\n"
    "Filters images with EFFECT ('tessary list' names them; 'tessary list EFFECT' shows its\n"
    "controls). '-' as INPUT reads standard input, as OUTPUT writes standard output.\n"
    "With several inputs, a failed image does not stop the others; the failures are listed\n"
    "at the end.\n";

}  // namespace

// The returned pointer stays valid for the rest of the program, since it points into a
// function-local static string, so callers may keep it and must not free it.
const char* usageOf(const std::string& command) {
  // Each static is built once, when control first passes its declaration; all five come before any
  // return, so the first call builds all of them whatever the command.
  static const std::string whole = joinedUsage({commandsUsage, applyOptions, settingsNotes, closingNotes});
  static const std::string apply = joinedUsage({applyUsage, applyOptions, closingNotes});
  // The list, demo and settings helps are written inline because no other help shares their
  // opening text.
  static const std::string list = joinedUsage({"Usage:\n  tessary list [EFFECT...]\n"
                                               "Without EFFECT, every effect found with what it does in one line;\n"
                                               "with EFFECT, its full description, its controls, their ranges and\n"
                                               "defaults.\n",
                                               closingNotes});
  static const std::string demo = joinedUsage({"Usage:\n  tessary demo [IMAGE] [OUTDIR]\n"
                                               "Every effect at its defaults on IMAGE (default: the sample photograph)\n"
                                               "into OUTDIR (default demo-out), with an HTML contact sheet, index.html,\n"
                                               "and a contact sheet picture, contact-sheet.jpg.\n",
                                               closingNotes});
  static const std::string settings = joinedUsage({"Usage:\n  tessary settings EFFECT\n"
                                                   "  tessary settings EFFECT save NAME [value options] [--replace]\n"
                                                   "  tessary settings EFFECT remove NAME\n",
                                                   settingsNotes, closingNotes});
  // An empty name asks for the whole usage rather than any one command's help.
  if (command.empty()) return whole.c_str();
  if (command == "apply") return apply.c_str();
  if (command == "list") return list.c_str();
  if (command == "demo") return demo.c_str();
  if (command == "settings") return settings.c_str();
  // Names are matched exactly and case-sensitively; any other name, such as "help" or "Apply",
  // gets null.
  return nullptr;
}

}  // namespace tessary::cli
