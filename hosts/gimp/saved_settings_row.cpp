/*
 * Builds the "Saved settings" row of the effect dialog: a list of named entries from the effect's
 * settings file, with Save and Remove buttons. A heap-allocated Row holds the state all handlers
 * share and is deleted when the row's box is destroyed. Every action reads the file again instead
 * of keeping a copy. Choosing a name loads that entry into the caller's parameters and calls the
 * show callback, and Save or Remove confirm with the user, write the file and refill the list.
 * Failures appear in a modal warning with the plug-in's own message texts.
 */
#include "hosts/gimp/saved_settings_row.h"

#include <optional>
#include <string>

#include "core/errors.h"
#include "hosts/common/stored_settings.h"

namespace tessary::gimp {
namespace {

// String ids passed to plugin.string for the remove and replace questions; ask() puts the name in
// place of the first %s in each.
constexpr unsigned removeQuestionString = 103, replaceQuestionString = 104;

struct Row {
  Row(const host::PluginLibrary& p, EffectParameters& v, std::function<void()> s) : plugin(p), values(v), show(std::move(s)) {}
  const host::PluginLibrary& plugin;
  EffectParameters& values;
  std::function<void()> show;
  std::string path;  // the settings file, or empty when no folder can be told
  GtkWidget* names = nullptr;
  bool filling = false;  // the list is being refilled: no entry is chosen
};

GtkWindow* windowOf(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  // Message boxes are made transient for the dialog when the row is already inside a window, and
  // otherwise have no parent.
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void tell(Row* row, const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(windowOf(row->names), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK,
                                          "%s", text.c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

// The plug-in's question (string `id`) with `name` in the place of its %s.
bool ask(Row* row, unsigned id, const std::string& name) {
  std::string question = row->plugin.string(id);
  const std::size_t mark = question.find("%s");
  // Only the first %s is replaced, and a question without one is shown unchanged.
  if (mark != std::string::npos) question.replace(mark, 2, name);
  // Passed through "%s" so that a % in the question or the name is not read as a format.
  GtkWidget* box = gtk_message_dialog_new(windowOf(row->names), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_YES_NO, "%s", question.c_str());
  const bool yes = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_YES;
  gtk_widget_destroy(box);
  return yes;
}

// Shows the plug-in's message for a failure of the file; whether all went well.
bool succeeded(Row* row, int result) {
  // The file's path is appended so the user can tell which file failed.
  if (result != 0) tell(row, host::settingsMessage(row->plugin, result) + "\n(" + row->path + ")");
  return result == 0;
}

// The plug-in's block as stored, without writing anything; an absent file
// gives the defaults entry alone.
std::optional<settings::SettingsBlock> storedBlock(Row* row) {
  settings::SettingsBlock block = host::freshSettingsBlock(row->plugin);
  if (!succeeded(row, host::readStoredBlock(row->path, block))) return std::nullopt;
  return block;
}

std::string chosenName(Row* row) {
  gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(row->names));
  std::string name = text != nullptr ? text : "";
  g_free(text);
  return name;
}

// Lists the stored names again, `chosen` selected when it is among them.
void fillNames(Row* row, const std::string& chosen = {}) {
  row->filling = true;
  // Clearing can emit "changed"; the filling flag keeps onChosen from treating that as a choice.
  gtk_list_store_clear(GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(row->names))));
  if (const std::optional<settings::SettingsBlock> block = storedBlock(row)) {
    int index = 0;
    for (const std::string& name : block->names()) {
      gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(row->names), name.c_str());
      // Selecting `chosen` here is also ignored by onChosen, so refilling after Save does not
      // reload the values just saved.
      if (name == chosen) gtk_combo_box_set_active(GTK_COMBO_BOX(row->names), index);
      ++index;
    }
  }
  row->filling = false;
}

void onChosen(GtkComboBox*, Row* row) {
  if (row->filling) return;
  const std::string name = chosenName(row);
  // The file is read again, so the values loaded are those stored now rather than those present
  // when the list was filled.
  const std::optional<settings::SettingsBlock> block = storedBlock(row);
  if (name.empty() || !block) return;
  const int slot = block->find(name);
  if (slot < 0) return;
  // The entry is loaded into a LiveValues form of the parameters and stored back into them, then
  // show() repaints the dialog's widgets.
  LiveValues live = host::liveValuesOf(row->values);
  block->load(slot, live);
  host::storeIntoParameters(live, row->values);
  row->show();
}

// The name typed for Save, starting from the chosen one; nullopt on Cancel.
std::optional<std::string> askName(Row* row) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons("Save Settings", windowOf(row->names), GTK_DIALOG_MODAL, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_entry_set_text(GTK_ENTRY(entry), chosenName(row).c_str());
  GtkWidget* box = gtk_hbox_new(FALSE, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Name:"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), entry, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), box, TRUE, TRUE, 0);
  gtk_widget_show_all(dialog);
  std::optional<std::string> name;
  // Any response other than Save, including closing the box, leaves the result empty.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) name = gtk_entry_get_text(GTK_ENTRY(entry));
  gtk_widget_destroy(dialog);
  return name;
}

void onSave(GtkButton*, Row* row) {
  const std::optional<std::string> name = askName(row);
  if (!name) return;
  // A nonzero problem code is shown with the plug-in's message, and nothing is read or written.
  if (const int problem = settings::settingNameProblem(*name, host::defaultsSettingName(row->plugin))) {
    return tell(row, host::settingsMessage(row->plugin, problem));
  }
  const std::optional<settings::SettingsBlock> block = storedBlock(row);
  if (!block) return;
  const bool exists = block->find(*name) >= 0;
  if (exists && !ask(row, replaceQuestionString, *name)) return;
  // The folder is created only after any replacement has been confirmed.
  if (const std::string problem = host::createSettingsFolder(row->path); !problem.empty()) return tell(row, problem);
  // Saved on the file as it is inside the lock: the same name saved by
  // another program meanwhile is replaced, as the user agreed for this one.
  host::SaveOutcome outcome;
  const LiveValues values = host::liveValuesOf(row->values);
  if (!succeeded(row, host::saveStoredSetting(row->plugin, row->path, *name, values, true, outcome))) return;
  // A full file is its own outcome rather than a failure code, so it gets its own message and the
  // list stays as it was.
  if (outcome == host::SaveOutcome::full) return tell(row, host::settingsMessage(row->plugin, errorSettingsFull));
  fillNames(row, *name);
}

void onRemove(GtkButton*, Row* row) {
  const std::string name = chosenName(row);
  if (name.empty()) return;
  // The defaults entry cannot be removed; this is refused before asking the user.
  if (settings::isDefaultsName(name, host::defaultsSettingName(row->plugin))) {
    return tell(row, host::settingsMessage(row->plugin, errorDefaultsReadOnly));
  }
  if (!ask(row, removeQuestionString, name)) return;
  bool removed = false;
  // The list is refilled whenever the call succeeds; `removed` is not looked at, so a name that
  // was already gone still refills the list.
  if (succeeded(row, host::removeStoredSetting(row->plugin, row->path, name, removed))) fillNames(row);
}

void forget(gpointer row, GClosure*) { delete static_cast<Row*>(row); }

}  // namespace

GtkWidget* savedSettingsRow(const host::PluginLibrary& plugin, EffectParameters& values, std::function<void()> show) {
  auto* row = new Row(plugin, values, std::move(show));
  const std::optional<std::string> directory = host::settingsDirectory();
  const std::string fileName = host::settingsFileName(plugin);
  GtkWidget* box = gtk_hbox_new(FALSE, 6);
  gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Saved settings:"), FALSE, FALSE, 0);
  row->names = gtk_combo_box_text_new();
  gtk_box_pack_start(GTK_BOX(box), row->names, TRUE, TRUE, 0);
  GtkWidget* save = gtk_button_new_with_mnemonic("_Save...");
  GtkWidget* remove = gtk_button_new_with_mnemonic("_Remove");
  gtk_box_pack_start(GTK_BOX(box), save, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), remove, FALSE, FALSE, 0);
  // The empty handler exists only so that forget deletes the Row when the box is destroyed, which
  // runEffectDialog does before the borrowed plugin and values go away.
  g_signal_connect_data(box, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {}), row, forget, GConnectFlags(0));
  if (!directory || fileName.empty()) {
    // Without a folder or file name, the row is shown inactive, with no handlers and an empty
    // path.
    gtk_widget_set_sensitive(box, FALSE);  // nowhere to keep them
    return box;
  }
  row->path = *directory + "/" + fileName;
  // The list is filled before any handler is connected.
  fillNames(row);
  g_signal_connect(row->names, "changed", G_CALLBACK(onChosen), row);
  g_signal_connect(save, "clicked", G_CALLBACK(onSave), row);
  g_signal_connect(remove, "clicked", G_CALLBACK(onRemove), row);
  return box;
}

}  // namespace tessary::gimp
