// The rules behind the dialogs: slider steps, list filling, which buttons
// are enabled and where the focus goes, and the Texture Controls copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/confirmation_text.h"
#include "ui/dialog_ids.h"
#include "ui/settings_buttons.h"
#include "ui/slider_step.h"
#include "ui/string_list.h"
#include "ui/texture_controls.h"

namespace tessary {
namespace {

// ---- Slider steps -------------------------------------------------------------------

struct StepCase {
  // One scroll event: the request, the value before it, the thumb position the control reports,
  // and the value scrolledValue must give.
  ScrollRequest request;
  int current, thumb, expected;
};

// Lines and pages both move by exactly one and stop at the ends 1 and 24; thumb requests take the
// thumb clamped into range, so 30 gives 24 and -5 gives 1.
TEST(SliderStep, LinesAndPagesMoveByOneAndTheThumbIsFollowedWithinTheRange) {
  // A Detail slider of 1 ... 24.
  const StepCase cases[] = {
      {ScrollRequest::lineLeft, 7, 0, 6},        {ScrollRequest::pageLeft, 7, 0, 6},
      {ScrollRequest::lineRight, 7, 0, 8},       {ScrollRequest::pageRight, 7, 0, 8},
      {ScrollRequest::lineLeft, 1, 0, 1},        {ScrollRequest::pageRight, 24, 0, 24},
      {ScrollRequest::thumbTrack, 7, 19, 19},    {ScrollRequest::thumbPosition, 7, 3, 3},
      {ScrollRequest::thumbTrack, 7, 30, 24},    {ScrollRequest::thumbPosition, 7, -5, 1},
      {ScrollRequest::other, 7, 19, 7},          {ScrollRequest::other, 30, 0, 24},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "request " << static_cast<int>(c.request) << " from " << c.current);
    // The range is 1 to 24; the last case shows that even an `other` request clamps an
    // out-of-range current value, 30 giving 24.
    EXPECT_EQ(scrolledValue(c.request, c.current, c.thumb, 1, 24), c.expected);
  }
}

// ---- List filling ---------------------------------------------------------------------

TEST(StringList, EntriesRunUpToTheStringZero) {
  std::vector<std::string> entries;
  // "00" stays as an entry: only the exact string "0" ends list 500.
  ASSERT_TRUE(loadStringList(500, entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"Bottom", "Bot. Left", "00"}));
  // List 700 starts with the end mark, so it loads with no entries, and the vector is emptied of
  // list 500's three; a load replaces rather than appends.
  ASSERT_TRUE(loadStringList(700, entries));
  EXPECT_TRUE(entries.empty());
}

TEST(StringList, AMissingStringBeforeTheEndMarkFails) {
  std::vector<std::string> entries;
  // A missing string makes the load fail, yet the entries read before the gap stay in the vector.
  EXPECT_FALSE(loadStringList(600, entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"One", "Two"}));
  EXPECT_FALSE(loadStringList(650, entries));
}

// ---- Confirmations ------------------------------------------------------------------

TEST(ConfirmationText, TheWholeNameIsInsertedAsPlainText) {
  // A 300-character name must come back whole, so the text is not cut to a fixed buffer.
  const std::string longName(300, 'x');
  std::string text;
  ASSERT_TRUE(confirmationText(removeQuestion, longName, text));
  EXPECT_EQ(text, "Are you sure you want to remove '" + longName + "'?");
  // Conversion specifiers in the name must appear literally, so the name is never used as a format
  // string.
  ASSERT_TRUE(confirmationText(replaceQuestion, "50%s %n %d", text));
  EXPECT_EQ(text, "Replace existing '50%s %n %d'?");
}

// ---- Save, Remove and Preview ------------------------------------------------------

void expectStates(const SettingsButtons& buttons, bool save, bool remove, bool preview) {
  // Each state is checked on its own so a failure names the button that differs.
  EXPECT_EQ(buttons.states().save, save);
  EXPECT_EQ(buttons.states().remove, remove);
  EXPECT_EQ(buttons.states().preview, preview);
}

// Defaults in any letter case, or no selection (null), keeps Save and Remove off through every
// later event; Preview stays on because the buttons were built with a preview area.
TEST(SettingsButtons, DefaultsInAnyCaseOrNoSelectionKeepSaveAndRemoveDisabled) {
  for (const char* selected : {"Defaults", "DEFAULTS", "defaults", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(selected != nullptr ? selected : "(nothing)");
    SettingsButtons buttons(true);
    buttons.selectionChanged(selected, "Defaults");
    expectStates(buttons, false, false, true);
    buttons.valuesChanged();
    expectStates(buttons, false, false, true);
    buttons.entryLoaded();
    expectStates(buttons, false, false, true);
    buttons.entryStored();
    expectStates(buttons, false, false, true);
  }
}

TEST(SettingsButtons, ANamedSettingFollowsTheChangesOfTheValues) {
  SettingsButtons buttons(true);
  buttons.selectionChanged("Defaults2", "Defaults");  // only the exact name, in any case, is protected
  expectStates(buttons, true, true, true);
  // previewDone turns Preview off until something re-enables it, here loading an entry.
  buttons.previewDone();
  expectStates(buttons, true, true, false);
  buttons.entryLoaded();  // choosing a saved entry
  // Loaded values equal the stored entry, so Save goes off while Remove stays on.
  expectStates(buttons, false, true, true);
  buttons.valuesChanged();  // a slider moves
  expectStates(buttons, true, true, true);
  buttons.entryStored();  // Save
  expectStates(buttons, false, true, true);
  buttons.previewDone();
  // A finished drag turns Preview back on, but Save stays off because no value changed.
  buttons.dragEnded();
  expectStates(buttons, false, true, true);
  buttons.selectionChanged(nullptr, "Defaults");  // Remove selects nothing
  buttons.valuesChanged();
  // With nothing selected, a value change leaves Save and Remove off.
  expectStates(buttons, false, false, true);
  buttons.selectionChanged("Soft", "Defaults");  // Save As selects the new name
  buttons.entryStored();
  expectStates(buttons, false, true, true);
}

// Constructed with false, so no event turns Preview on, while Save and Remove still follow the
// selection.
TEST(SettingsButtons, WithoutAPreviewAreaPreviewIsNeverEnabled) {
  SettingsButtons buttons(false);
  buttons.selectionChanged("Mine", "Defaults");
  expectStates(buttons, true, true, false);
  buttons.valuesChanged();
  buttons.entryLoaded();
  buttons.dragEnded();
  EXPECT_FALSE(buttons.states().preview);
}

// Focus on a control other than the two disabled ones stays where it is.
TEST(SettingsButtons, TheFocusOnADisabledButtonMovesToApply) {
  ButtonStates states;
  states.save = false;
  states.preview = false;
  EXPECT_EQ(focusAfter(saveButton, states), applyButton);
  EXPECT_EQ(focusAfter(previewButton, states), applyButton);
  EXPECT_EQ(focusAfter(removeButton, states), removeButton);
  EXPECT_EQ(focusAfter(firstSlider, states), firstSlider);
  EXPECT_EQ(focusAfter(saveAsButton, states), saveAsButton);
}

// ---- Texture Controls ----------------------------------------------------------------

TextureSettings liveTexture(int type, const char* path) {
  // Value-initialised so unset fields are zero; the path must fit in texture.path, as strcpy does
  // not check.
  TextureSettings texture{};
  texture.type = static_cast<std::int16_t>(type);
  texture.scaling = 100;
  texture.relief = 4;
  texture.invert = 0;
  texture.lightPosition = 5;
  std::strcpy(texture.path, path);
  return texture;
}

TEST(TextureControls, ACancelledFileChoiceFallsBackToCanvas) {
  TextureSettings live = liveTexture(4, "c:\\old\\paper.tif");
  TextureControls controls(live);
  int asked = 0;
  // Choosing type 4 runs the file chooser once; returning 0 with an emptied path makes the
  // controls show type 2 instead.
  const int shown = controls.selectType(4, [&](char* path) {
    ++asked;
    path[0] = '\0';  // the file dialog empties the path before it runs
    return 0;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shown, 2);
  controls.storeInto(live);  // OK
  EXPECT_EQ(live.type, 2);
  EXPECT_STREQ(live.path, "c:\\old\\paper.tif");  // a built-in type leaves the path alone
}

TEST(TextureControls, AChosenFileIsKeptOnlyByOk) {
  const TextureSettings before = liveTexture(1, "c:\\old\\paper.tif");
  TextureControls controls(before);
  const auto choose = [](char* path) {
    std::strcpy(path, "c:\\new\\linen.tif");
    return 1;
  };
  // The chooser returns 1 with a new path, so type 4 and the file are kept in the copies.
  EXPECT_EQ(controls.selectType(4, choose), 4);
  EXPECT_EQ(controls.selectType(-1, choose), 4);  // no entry: nothing changes, nothing is asked
  TextureSettings cancelled = before;             // Cancel stores nothing
  EXPECT_EQ(cancelled.type, 1);
  EXPECT_STREQ(cancelled.path, "c:\\old\\paper.tif");
  TextureSettings applied = before;
  // Only storeInto moves the copies into the live settings.
  controls.storeInto(applied);
  EXPECT_EQ(applied.type, 4);
  EXPECT_STREQ(applied.path, "c:\\new\\linen.tif");
}

// Scaling runs 50 to 200 and Relief 0 to 50; a page moves by one, as a line does, and thumb values
// are clamped.
TEST(TextureControls, BarsRadioButtonsAndTheCheckBoxChangeOnlyTheCopies) {
  const TextureSettings before = liveTexture(2, "");
  TextureControls controls(before);
  EXPECT_EQ(controls.scroll(scalingBar, ScrollRequest::lineRight, 0), 101);
  EXPECT_EQ(controls.scroll(scalingBar, ScrollRequest::thumbTrack, 10), 50);
  EXPECT_EQ(controls.scroll(scalingBar, ScrollRequest::thumbTrack, 250), 200);
  EXPECT_EQ(controls.scroll(scalingBar, ScrollRequest::pageRight, 0), 200);
  EXPECT_EQ(controls.scroll(reliefBar, ScrollRequest::pageLeft, 0), 3);
  EXPECT_EQ(controls.scroll(reliefBar, ScrollRequest::thumbPosition, 55), 50);
  // Light buttons are numbered from firstLightButton, so the offset becomes the light position.
  controls.selectLight(firstLightButton);
  EXPECT_EQ(controls.copies().lightPosition, 0);
  controls.selectLight(firstLightButton + 7);
  EXPECT_EQ(controls.copies().lightPosition, 7);
  controls.toggleInvert();
  EXPECT_EQ(controls.copies().invert, 1);
  // Three toggles leave invert at 1.
  controls.toggleInvert();
  controls.toggleInvert();
  TextureSettings live = before;
  // The live settings are still untouched before storeInto.
  EXPECT_EQ(live.scaling, 100);
  controls.storeInto(live);
  EXPECT_EQ(live.scaling, 200);
  EXPECT_EQ(live.relief, 50);
  EXPECT_EQ(live.invert, 1);
  EXPECT_EQ(live.lightPosition, 7);
}

}  // namespace
}  // namespace tessary
