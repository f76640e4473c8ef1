/*
 * Builds the modal dialog of an interactive effect run and keeps a working copy of the run's
 * parameters in step with its widgets. Each control gets a Binding that points at one int16 field
 * of that copy. The GTK signal handlers write a widget's value into its field and invalidate the
 * preview. The preview's redraw handler then filters the visible area with the current values.
 * When saved settings are loaded into the fields from outside, Dialog::showValues pushes every
 * field back into its widget, and only on OK is the copy handed back to the caller.
 */
#include "hosts/gimp/effect_dialog.h"

#include <libgimp/gimpui.h>

#include <cstring>
#include <deque>

#include "hosts/gimp/saved_settings_row.h"

namespace tessary::gimp {
namespace {

struct Dialog;

// One control and the parameter it sets.
struct Binding {
  // The owning dialog, which the handlers use to redraw the preview after a change.
  Dialog* dialog;
  // Points into the working EffectParameters of runEffectDialog, so it is valid only while that
  // call runs.
  std::int16_t* field;
  GtkWidget* widget = nullptr;          // a combo box or a check box
  GtkAdjustment* adjustment = nullptr;  // a slider's

  // Shows the parameter's value, after it was loaded from elsewhere.
  void show() const {
    // A slider is recognised by its adjustment and any other binding by its widget's type; a
    // binding with neither is left untouched.
    if (adjustment != nullptr) {
      gtk_adjustment_set_value(adjustment, *field);
    } else if (GIMP_IS_INT_COMBO_BOX(widget)) {
      gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(widget), *field);
    } else if (GTK_IS_TOGGLE_BUTTON(widget)) {
      // Any nonzero value shows as checked, while onToggle only ever writes 0 or 1.
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), *field != 0);
    }
  }
};

struct Dialog {
  Dialog(EffectRun& r, const ProcedureControls& c, const DrawablePixels& p) : run(r), controls(c), pixels(p) {}
  EffectRun& run;
  const ProcedureControls& controls;
  const DrawablePixels& pixels;
  GtkWidget* preview = nullptr;
  GtkWidget* previewNote = nullptr;
  GtkWidget* textureType = nullptr;
  GtkWidget* textureFile = nullptr;
  // Signal handlers keep raw Binding pointers into this container for as long as the dialog lives.
  std::deque<Binding> bindings;  // addresses stay put as it grows

  // Appends a binding with no widget yet; the caller must set widget or adjustment, or show() will
  // skip it.
  Binding* bind(std::int16_t* field) { return &bindings.emplace_back(Binding{this, field}); }
  // Invalidating makes the preview emit "invalidated", which runs drawPreview, so each edit
  // filters the preview area again.
  void changed() { gimp_preview_invalidate(GIMP_PREVIEW(preview)); }
  // The saved-settings row calls this after it loads a stored entry into the working values.
  void showValues() {
    for (const Binding& binding : bindings) binding.show();
    // The file chooser has no Binding because texturePath is a char array rather than an int16
    // field; an empty path leaves the chooser as it was.
    if (textureFile != nullptr && run.values.texturePath[0] != '\0') {
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(textureFile), run.values.texturePath);
    }
    // Redraws once at the end, whether or not any widget reported a change.
    changed();
  }
};

// The slider is made with zero digits, so the double cast to int16 is already a whole number.
void onAdjustment(GtkAdjustment* adjustment, Binding* binding) {
  *binding->field = static_cast<std::int16_t>(gtk_adjustment_get_value(adjustment));
  binding->dialog->changed();
}

void onCombo(GtkWidget* combo, Binding* binding) {
  gint value = 0;
  // A combo with no active entry leaves the field unchanged and skips the redraw.
  if (!gimp_int_combo_box_get_active(GIMP_INT_COMBO_BOX(combo), &value)) return;
  *binding->field = static_cast<std::int16_t>(value);
  binding->dialog->changed();
}

void onToggle(GtkToggleButton* button, Binding* binding) {
  *binding->field = gtk_toggle_button_get_active(button) ? 1 : 0;
  binding->dialog->changed();
}

// A chosen TIFF file becomes the texture, its type "TIFF File...".
void onTextureFile(GtkFileChooser* chooser, Dialog* dialog) {
  // The returned name is newly allocated and is freed below on every path past the null check.
  gchar* file = gtk_file_chooser_get_filename(chooser);
  if (file == nullptr) return;
  EffectParameters& values = dialog->run.values;
  // A name of exactly sizeof texturePath bytes would leave no room for the terminator, so >=
  // refuses it; the stored path and texture type then stay as they were.
  if (std::strlen(file) >= sizeof values.texturePath) {
    g_message("The texture file's name is longer than %d bytes; move the file to a shorter path.",
              static_cast<int>(sizeof values.texturePath - 1));
  } else {
    // Zeroing first removes every byte of a longer earlier path, because the whole array is later
    // stored byte for byte with gimp_set_data.
    std::memset(values.texturePath, 0, sizeof values.texturePath);
    std::strcpy(values.texturePath, file);
    // Changing the combo's active item fires onCombo, which writes textureType through its
    // binding.
    gimp_int_combo_box_set_active(GIMP_INT_COMBO_BOX(dialog->textureType), textureFileType);
  }
  g_free(file);
  // Redraws even when the name was refused.
  dialog->changed();
}

// Reads only the area the preview shows and filters all of it in coordinates local to that area,
// with origin 0,0. It passes no progress callbacks, then shows a failure text in the note label or
// clears the label on success.
void drawPreview(GimpPreview* preview, Dialog* dialog) {
  Area area;
  gimp_preview_get_position(preview, &area.x, &area.y);
  gimp_preview_get_size(preview, &area.width, &area.height);
  Region region = dialog->pixels.read(area);
  const FilterResult result = filterRegion(dialog->run, region, Area{0, 0, area.width, area.height}, {});
  // Rows lie width × channels bytes apart; for example, a 200-pixel-wide RGBA area has an 800-byte
  // stride.
  gimp_preview_draw_buffer(preview, region.pixels.data(), area.width * region.channels);
  gtk_label_set_text(GTK_LABEL(dialog->previewNote), result.ok ? "" : result.failureText().c_str());
}

// gimp_int_combo_box_new_array numbers the labels 0, 1, 2 … in order, so the index of an entry is
// the value stored in the field.
GtkWidget* comboOf(const std::vector<std::string>& entries, int active, Binding* binding) {
  std::vector<const gchar*> labels;
  for (const std::string& entry : entries) labels.push_back(entry.c_str());
  GtkWidget* combo = gimp_int_combo_box_new_array(static_cast<gint>(labels.size()), labels.data());
  // Selects `active` and sends later changes to onCombo with this binding.
  gimp_int_combo_box_connect(GIMP_INT_COMBO_BOX(combo), active, G_CALLBACK(onCombo), binding);
  binding->widget = combo;
  return combo;
}

void addSlider(GtkTable* table, int row, const std::string& label, int minimum, int maximum, Binding* binding) {
  // The page step is 10 for a range of 20 or more and 1 otherwise; for example, scaling 50..200
  // moves 10 per page and a 0..7 range moves 1.
  const int range = maximum - minimum;
  GtkObject* adjustment =
      gimp_scale_entry_new(table, 0, row, (label + ":").c_str(), 160, 6, *binding->field, minimum, maximum, 1,
                           range >= 20 ? 10 : 1, 0, TRUE, 0, 0, nullptr, nullptr);
  g_signal_connect(adjustment, "value-changed", G_CALLBACK(onAdjustment), binding);
  // Setting the adjustment marks this binding as a slider for show().
  binding->adjustment = GTK_ADJUSTMENT(adjustment);
}

void addCombo(GtkTable* table, int row, const std::string& label, GtkWidget* combo) {
  gimp_table_attach_aligned(table, 0, row, (label + ":").c_str(), 0.0, 0.5, combo, 2, FALSE);
}

// Fills rows in order from `row`: texture type, file chooser, scaling, relief and light position,
// then the invert check box across all three columns on a sixth row. This matches the six rows
// runEffectDialog reserves.
void addTextureControls(Dialog& dialog, GtkTable* table, int row) {
  EffectParameters& values = dialog.run.values;
  dialog.textureType = comboOf(dialog.controls.textureTypes, values.textureType, dialog.bind(&values.textureType));
  addCombo(table, row++, "Texture", dialog.textureType);

  GtkWidget* chooser = gtk_file_chooser_button_new("Texture File", GTK_FILE_CHOOSER_ACTION_OPEN);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "TIFF images");
  gtk_file_filter_add_pattern(filter, "*.tif");
  gtk_file_filter_add_pattern(filter, "*.tiff");
  gtk_file_filter_add_pattern(filter, "*.TIF");
  gtk_file_filter_add_pattern(filter, "*.TIFF");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  // A path kept from an earlier run is shown in the chooser without emitting file-set.
  if (values.texturePath[0] != '\0') gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), values.texturePath);
  // The handler gets &dialog, which lives on runEffectDialog's stack; that is valid because the
  // window is destroyed before that call returns.
  g_signal_connect(chooser, "file-set", G_CALLBACK(onTextureFile), &dialog);
  dialog.textureFile = chooser;
  addCombo(table, row++, "TIFF file", chooser);

  addSlider(table, row++, "Scaling (%)", TextureRanges::scalingMinimum, TextureRanges::scalingMaximum,
            dialog.bind(&values.textureScaling));
  addSlider(table, row++, "Relief", TextureRanges::reliefMinimum, TextureRanges::reliefMaximum,
            dialog.bind(&values.textureRelief));
  addCombo(table, row++, "Light Position",
           comboOf({std::begin(lightPositionNames), std::end(lightPositionNames)}, values.lightPosition,
                   dialog.bind(&values.lightPosition)));

  GtkWidget* invert = gtk_check_button_new_with_mnemonic("_Invert Texture");
  // Set before the handler is connected, so the initial state triggers no onToggle.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(invert), values.textureInvert != 0);
  Binding* invertBinding = dialog.bind(&values.textureInvert);
  invertBinding->widget = invert;
  g_signal_connect(invert, "toggled", G_CALLBACK(onToggle), invertBinding);
  gtk_table_attach(table, invert, 0, 3, row, row + 1, GTK_FILL, GTK_FILL, 0, 0);
  gtk_widget_show(invert);
}

}  // namespace

bool runEffectDialog(EffectRun& run, const ProcedureControls& controls, gint32 drawable, const DrawablePixels& pixels) {
  gimp_ui_init("tessary-gimp", FALSE);
  const std::string title = run.plugin.displayName();
  const std::string procedure = procedureName(run.plugin.name());
  GtkWidget* window = gimp_dialog_new(title.c_str(), "tessary", nullptr, GtkDialogFlags(0), gimp_standard_help_func,
                                      procedure.c_str(), "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_alternative_button_order(GTK_DIALOG(window), GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL, -1);
  gimp_window_set_transient(GTK_WINDOW(window));

  EffectRun working = run;  // the caller's values change only on OK
  Dialog dialog(working, controls, pixels);
  GtkWidget* box = gtk_vbox_new(FALSE, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window))), box, TRUE, TRUE, 0);

  dialog.preview = gimp_drawable_preview_new_from_drawable_id(drawable);
  gtk_box_pack_start(GTK_BOX(box), dialog.preview, TRUE, TRUE, 0);
  // The handler uses the local Dialog; gimp_dialog_run blocks until the dialog closes and the
  // window is destroyed before `dialog` goes out of scope.
  g_signal_connect(dialog.preview, "invalidated", G_CALLBACK(drawPreview), &dialog);
  dialog.previewNote = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(dialog.previewNote), TRUE);
  gtk_box_pack_start(GTK_BOX(box), dialog.previewNote, FALSE, FALSE, 0);

  // One row per control plus six texture rows, with at least one row so the table is never made
  // with zero; for example, two sliders and a texture give 8.
  const int rows = static_cast<int>(controls.sliders.size()) + (controls.hasTexture ? 6 : 0);
  GtkWidget* table = gtk_table_new(rows > 0 ? rows : 1, 3, FALSE);
  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  gtk_box_pack_start(GTK_BOX(box), table, FALSE, FALSE, 0);
  // Control i writes slider field i+1: the first control sets slider1, and so on.
  std::int16_t* sliders[3] = {&working.values.slider1, &working.values.slider2, &working.values.slider3};
  int row = 0;
  for (std::size_t i = 0; i < controls.sliders.size(); ++i, ++row) {
    const ControlRange& range = controls.sliders[i];
    Binding* binding = dialog.bind(sliders[i]);
    // A control with entries becomes a list, whose combo stores the index of the chosen entry in
    // the slider field.
    if (range.entries.empty()) {
      addSlider(GTK_TABLE(table), row, range.label, range.minimum, range.maximum, binding);
    } else {
      addCombo(GTK_TABLE(table), row, range.label, comboOf(range.entries, *sliders[i], binding));
    }
  }
  if (controls.hasTexture) addTextureControls(dialog, GTK_TABLE(table), row);
  // The row edits working.values directly and calls showValues to repaint the widgets after
  // loading a stored entry.
  gtk_box_pack_start(GTK_BOX(box), savedSettingsRow(run.plugin, working.values, [&dialog] { dialog.showValues(); }),
                     FALSE, FALSE, 0);

  gtk_widget_show_all(window);
  // Any response other than OK, including closing the window, counts as a cancel.
  const bool accepted = gimp_dialog_run(GIMP_DIALOG(window)) == GTK_RESPONSE_OK;
  gtk_widget_destroy(window);
  // Only the parameter block is copied back; the other members of `working` are dropped.
  if (accepted) run.values = working.values;
  return accepted;
}

}  // namespace tessary::gimp
