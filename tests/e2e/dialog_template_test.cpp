// The dialog templates every plug-in DLL carries, read from the PE files
// without running them: Effect Settings (400), Save Settings (100) and, in
// the texture family only, Texture Controls (300), control by control.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/dialog_template.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pe_file.h"
#include "tests/e2e/registration.h"

namespace tessary::e2e {
namespace {

const std::string windowsBuilds = WINDOWS_BUILD_ROOT;
const std::string nativePlugins = NATIVE_PLUGIN_DIRECTORY;

// Window styles, as the system defines them.
constexpr std::uint32_t popup = 0x80000000, caption = 0x00C00000, sysMenu = 0x00080000, modalFrame = 0x80;
constexpr std::uint32_t visible = 0x10000000, child = 0x40000000;

// What a control is: its predefined class (0x80 button, 0x81 edit, 0x82
// static, 0x84 scroll bar, 0x85 combo box; 0 for a named class) and the
// low style bits that make its kind.
struct Kind {
  int atom;
  std::uint32_t mask, bits;
};
const Kind leftText{0x82, 0x1F, 0x0}, centredText{0x82, 0x1F, 0x1};
const Kind groupBox{0x80, 0xF, 0x7}, pushButton{0x80, 0xF, 0x0}, defaultButton{0x80, 0xF, 0x1};
const Kind checkBox{0x80, 0xF, 0x3}, radioButton{0x80, 0xF, 0x9};
const Kind horizontalBar{0x84, 0x1, 0x0};
const Kind dropDownList{0x85, 0x3 | 0x100, 0x3}, sortedDropDownList{0x85, 0x3 | 0x100, 0x3 | 0x100};
const Kind edit{0x81, 0x0, 0x0}, named{0, 0, 0};

struct Control {
  int id;
  Kind kind;
  std::string className;  // for a named class
  std::string text;
  int x, y, width, height;
};

struct Dialog {
  std::string caption;
  int x, y, width, height;
  std::vector<Control> controls;
};

const std::vector<Control> effectSettingsControls = {
    {406, leftText, "", "", 25, 16, 100, 8},
    {442, named, "BMP", "", 4, 1, 20, 20},
    {443, named, "BMP", "", 24, 1, 100, 16},
    {423, groupBox, "", "Preview", 5, 25, 285, 118},
    {407, named, "ProxyPict", "", 10, 38, 133, 100},
    {408, named, "BeforePict", "", 180, 38, 40, 40},
    {409, named, "AfterPict", "", 230, 38, 40, 40},
    {410, centredText, "", "Before", 180, 85, 40, 8},
    {411, centredText, "", "After", 230, 85, 40, 8},
    {412, pushButton, "", "&Preview", 230, 105, 40, 14},
    {413, groupBox, "", "Effect Controls", 5, 145, 140, 70},
    {414, leftText, "", "", 10, 160, 70, 10},
    {415, leftText, "", "", 10, 175, 70, 10},
    {416, leftText, "", "", 10, 190, 70, 10},
    {417, horizontalBar, "", "", 85, 160, 40, 10},
    {418, horizontalBar, "", "", 85, 175, 40, 10},
    {419, horizontalBar, "", "", 85, 190, 40, 10},
    {426, dropDownList, "", "", 85, 174, 55, 97},
    {420, centredText, "", "", 125, 160, 15, 10},
    {421, centredText, "", "", 125, 175, 15, 10},
    {422, centredText, "", "", 125, 190, 15, 10},
    {401, groupBox, "", "Saved Settings", 150, 145, 140, 50},
    {402, sortedDropDownList, "", "", 155, 157, 130, 65},
    {403, pushButton, "", "&Save", 155, 175, 40, 14},
    {404, pushButton, "", "Sa&ve As...", 200, 175, 40, 14},
    {405, pushButton, "", "&Remove", 245, 175, 40, 14},
    {425, pushButton, "", "&Help...", 155, 200, 40, 14},
    {2, pushButton, "", "&Cancel", 200, 200, 40, 14},
    {1, defaultButton, "", "&Apply", 245, 200, 40, 14},
};
const Control textureControlsButton{431, pushButton, "", "&Texture Controls...", 10, 190, 80, 14};

const Dialog saveSettings{"Save Settings", 55, 55, 200, 58,
                          {{104, leftText, "", "Save settings as", 12, 15, 104, 11},
                           {101, edit, "", "", 12, 35, 120, 14},
                           {1, defaultButton, "", "&Save", 144, 12, 40, 14},
                           {2, pushButton, "", "&Cancel", 144, 35, 40, 14}}};

const Dialog textureControls{"Texture Controls", 29, 63, 222, 101,
                             {{1, defaultButton, "", "&OK", 170, 80, 40, 14},
                              {2, pushButton, "", "&Cancel", 120, 80, 40, 14},
                              {101, pushButton, "", "&Help...", 70, 80, 40, 14},
                              {-1, leftText, "", "Type:", 10, 10, 40, 10},
                              {113, dropDownList, "", "", 60, 10, 60, 60},
                              {-1, leftText, "", "Scaling (%):", 10, 25, 40, 10},
                              {102, horizontalBar, "", "", 60, 25, 60, 10},
                              {114, centredText, "", "", 120, 25, 15, 10},
                              {-1, leftText, "", "Relief:", 10, 40, 40, 10},
                              {103, horizontalBar, "", "", 60, 40, 60, 10},
                              {115, centredText, "", "", 120, 40, 15, 10},
                              {104, checkBox, "", "&Invert Texture", 10, 55, 60, 10},
                              {-1, leftText, "", "Light Position:", 140, 10, 80, 10},
                              {105, radioButton, "", "", 170, 60, 10, 10},
                              {106, radioButton, "", "", 156, 54, 10, 10},
                              {107, radioButton, "", "", 150, 40, 10, 10},
                              {108, radioButton, "", "", 156, 26, 10, 10},
                              {109, radioButton, "", "", 170, 20, 10, 10},
                              {110, radioButton, "", "", 184, 26, 10, 10},
                              {111, radioButton, "", "", 190, 40, 10, 10},
                              {112, radioButton, "", "", 184, 54, 10, 10}}};

Dialog effectSettings(bool texture) {
  Dialog dialog{"Effect Settings", 13, 13, 295, 220, effectSettingsControls};
  // The texture family's button comes before the saved settings, in the place of slider 3's row.
  if (texture) dialog.controls.insert(dialog.controls.begin() + 21, textureControlsButton);
  return dialog;
}

// The predefined class of an atom, as the template reader names it.
std::string classOf(const Control& control) {
  static const char* const names[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
  return control.kind.atom != 0 ? names[control.kind.atom - 0x80] : control.className;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void expectDialog(const std::string& bytes, const Dialog& expected) {
  ASSERT_FALSE(bytes.empty()) << "no template";
  const std::optional<DialogTemplate> dialog = readDialogTemplate(bytes);
  ASSERT_TRUE(dialog.has_value()) << "template ends early";
  EXPECT_EQ(dialog->style & (popup | caption | sysMenu | modalFrame), popup | caption | sysMenu | modalFrame);
  EXPECT_EQ(std::vector<int>({dialog->x, dialog->y, dialog->width, dialog->height}),
            std::vector<int>({expected.x, expected.y, expected.width, expected.height}));
  EXPECT_EQ(dialog->menu, "");
  EXPECT_EQ(dialog->windowClass, "");
  EXPECT_EQ(dialog->title, expected.caption);
  EXPECT_EQ(dialog->pointSize, 8);
  EXPECT_EQ(dialog->font, "Helv");
  ASSERT_EQ(dialog->controls.size(), expected.controls.size());
  for (std::size_t i = 0; i < expected.controls.size(); ++i) {
    const Control& control = expected.controls[i];
    const DialogControl& found = dialog->controls[i];
    SCOPED_TRACE("control " + std::to_string(control.id) + " " + control.text);
    EXPECT_EQ(found.id, control.id);
    EXPECT_EQ(std::vector<int>({found.x, found.y, found.width, found.height}),
              std::vector<int>({control.x, control.y, control.width, control.height}));
    EXPECT_EQ(upper(found.className), upper(classOf(control)));  // window classes are found regardless of case
    EXPECT_EQ(found.text, control.text);
    EXPECT_EQ(found.style & (child | visible), child | visible);
    EXPECT_EQ(found.style & control.kind.mask, control.kind.bits);
  }
}

std::string dialogResource(const PeFile& dll, int id) {
  const auto found = dll.resources.find({"#5", id});
  return found != dll.resources.end() ? found->second : std::string{};
}

void expectTemplates(const std::string& build) {
  int plugins = 0;
  for (const std::string& name : allPlugins) {
    if (!fileExists(nativePlugins + "/lib" + name + ".so")) continue;
    SCOPED_TRACE(build + " " + name);
    std::string error;
    const std::optional<PeFile> dll = readPeFile(readFile(windowsBuilds + "/" + build + "/bin/" + name + ".dll"), error);
    ASSERT_TRUE(dll.has_value()) << error;
    const bool texture = textureFamily.count(name) > 0;
    {
      SCOPED_TRACE("dialog 400");
      expectDialog(dialogResource(*dll, 400), effectSettings(texture));
    }
    {
      SCOPED_TRACE("dialog 100");
      expectDialog(dialogResource(*dll, 100), saveSettings);
    }
    if (texture) {
      SCOPED_TRACE("dialog 300");
      expectDialog(dialogResource(*dll, 300), textureControls);
    } else {
      EXPECT_TRUE(dialogResource(*dll, 300).empty());
    }
    ++plugins;
  }
  EXPECT_GT(plugins, 0);
}

TEST(DialogTemplates, TheShipped32BitDllsCarryTheDialogsControlByControl) { expectTemplates("win32"); }

TEST(DialogTemplates, The64BitTestDllsCarryTheDialogsControlByControl) { expectTemplates("win64"); }

}  // namespace
}  // namespace tessary::e2e
