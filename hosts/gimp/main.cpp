// tessary-gimp: every effect library found becomes a GIMP filter under
// Filters > Artistic > Tessary, run through the same plug-in protocol as the
// tessary command, so both give the same pixels.
#include <libgimp/gimp.h>

#include <cstring>

#include "hosts/gimp/drawable_filter.h"
#include "hosts/gimp/effect_dialog.h"
#include "hosts/gimp/effect_procedure.h"

namespace tessary::gimp {
namespace {

constexpr const char* menuPath = "<Image>/Filters/Artistic/Tessary";

// Registers one procedure per library that opens; a library that fails to open is reported on
// stderr and skipped.
void query() {
  for (const std::string& name : host::availablePlugins()) {
    host::PluginLibrary plugin;
    std::string reason;
    if (!plugin.open(name, reason)) {
      g_printerr("tessary-gimp: %s\n", reason.c_str());
      continue;
    }
    const ProcedureControls controls = controlsOf(plugin);
    const ParameterDefinitions parameters = parameterDefinitions(controls);
    // These structs point into the strings of `parameters`, which stay alive until after
    // gimp_install_procedure.
    const std::vector<GimpParamDef> definitions = parameters.definitions();
    const std::string procedure = procedureName(name);
    const std::string blurb = plugin.summary(), help = plugin.description();
    const std::string label = plugin.displayName() + "...";
    // Offered for RGB and grey drawables, with or without alpha.
    gimp_install_procedure(procedure.c_str(), blurb.c_str(), help.c_str(), "Tessary", "Tessary", "2026",
                           label.c_str(), "RGB*, GRAY*", GIMP_PLUGIN, static_cast<gint>(definitions.size()), 0,
                           definitions.data(), nullptr);
    gimp_plugin_menu_register(procedure.c_str(), menuPath);
  }
}

// The values of the last interactive run, or the effect's defaults.
EffectParameters lastValues(const std::string& procedure, const ProcedureControls& controls) {
  EffectParameters values{};
  // Stored data is used only when its size matches the current EffectParameters and it passes the
  // range check; otherwise the defaults are returned.
  if (gimp_get_data_size(procedure.c_str()) == sizeof values) {
    gimp_get_data(procedure.c_str(), &values);
    if (withinRanges(controls, values)) return values;
  }
  return controls.defaults;
}

// The reply array is read after run() returns, so it is one global object; `error` owns the copied
// message text.
struct Reply {
  GimpParam values[2];
  gchar* error = nullptr;

  void set(GimpPDBStatusType status, gint* count, GimpParam** out, const std::string& message = {}) {
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = status;
    *count = 1;
    // Without a message only the status goes back, and the previous message string stays allocated
    // until a later set replaces it.
    if (!message.empty()) {
      g_free(error);
      error = g_strdup(message.c_str());
      values[1].type = GIMP_PDB_STRING;
      values[1].data.d_string = error;
      *count = 2;
    }
    *out = values;
  }
};
Reply reply;

void showProgress(std::int32_t done, std::int32_t total, void*) {
  // Skipped when total is zero, to avoid dividing by zero.
  if (total > 0) gimp_progress_update(static_cast<double>(done) / total);
}

// The effect is found by name, and count < 3 is refused, before params[0] and params[2] are read;
// the library and controls are loaded before any argument past the third is parsed.
void run(const gchar* name, gint count, const GimpParam* params, gint* replyCount, GimpParam** replyValues) {
  auto fail = [&](GimpPDBStatusType status, const std::string& message) {
    reply.set(status, replyCount, replyValues, message);
  };
  gegl_init(nullptr, nullptr);
  const std::optional<std::string> effect = effectOfProcedure(name);
  if (!effect || count < 3) return fail(GIMP_PDB_CALLING_ERROR, std::string("unknown procedure ") + name);
  host::PluginLibrary plugin;
  std::string reason;
  if (!plugin.open(*effect, reason)) return fail(GIMP_PDB_EXECUTION_ERROR, reason);
  const ProcedureControls controls = controlsOf(plugin);

  const GimpRunMode mode = static_cast<GimpRunMode>(params[0].data.d_int32);
  const gint32 drawable = params[2].data.d_drawable;
  const DrawablePixels pixels(drawable);
  if (pixels.refusal()) return fail(GIMP_PDB_EXECUTION_ERROR, *pixels.refusal());

  EffectRun effectRun{plugin, controls.defaults};
  takeContextColours(effectRun);
  // Non-interactive calls take every value from the arguments. The other modes start from the last
  // interactive values, and only interactive mode shows the dialog, so run-with-last-values reuses
  // those values unchanged.
  if (mode == GIMP_RUN_NONINTERACTIVE) {
    const std::optional<EffectParameters> values = parametersFromCall(controls, count, params, reason);
    if (!values) return fail(GIMP_PDB_CALLING_ERROR, reason);
    effectRun.values = *values;
  } else {
    effectRun.values = lastValues(name, controls);
    if (mode == GIMP_RUN_INTERACTIVE && !runEffectDialog(effectRun, controls, drawable, pixels)) {
      return reply.set(GIMP_PDB_CANCEL, replyCount, replyValues);
    }
  }

  Area selected;
  // The effect targets the bounding box of the selection within the drawable; an empty
  // intersection is reported as an error rather than doing nothing.
  if (!gimp_drawable_mask_intersect(drawable, &selected.x, &selected.y, &selected.width, &selected.height)) {
    return fail(GIMP_PDB_EXECUTION_ERROR, "The selection does not touch this layer.");
  }
  gimp_progress_init(plugin.displayName().c_str());
  // The whole drawable is read and filtered with `selected` as the target area, and only
  // `selected` is written back.
  Region region = pixels.read(Area{0, 0, gimp_drawable_width(drawable), gimp_drawable_height(drawable)});
  const FilterResult result = filterRegion(effectRun, region, selected, host::RunCallbacks{nullptr, showProgress, nullptr});
  if (!result.ok) return fail(GIMP_PDB_EXECUTION_ERROR, result.failureText());
  // The effect's messages are shown only after it succeeds.
  for (const std::string& message : result.messages) g_message("%s", message.c_str());
  pixels.write(region, selected);
  gimp_progress_update(1.0);

  if (mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
  // Only interactive runs store their values, so a scripted call never changes where the dialog or
  // a repeat starts from.
  if (mode == GIMP_RUN_INTERACTIVE) gimp_set_data(name, &effectRun.values, sizeof effectRun.values);
  reply.set(GIMP_PDB_SUCCESS, replyCount, replyValues);
}

}  // namespace
}  // namespace tessary::gimp

// No init or quit handlers are given: query registers the procedures and run executes them.
const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, tessary::gimp::query, tessary::gimp::run};

MAIN()
