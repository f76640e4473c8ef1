// The probe with a small Effect Settings dialog of its own (Windows build
// only), so that the hosts' dialog scripts have real controls to drive:
// scroll bar 10 (Brightness), drop-down list 11 (Pattern, filled from the
// string table), edit field 12 (its text, when not empty, is shown in a
// message box on OK), OK (1) and Cancel (2); and, as in the Effect
// Settings dialog, the small logo in "BMP" control 442.
#include <windows.h>

#include <vector>

#include "core/dispatcher.h"
#include "core/framework.h"
#include "core/parameters.h"
#include "platform/platform.h"
#include "platform/win32/module_instance.h"
#include "tests/probe/probe.h"
#include "ui/win32/about_box.h"
#include "ui/win32/about_hooks.h"

namespace tessary {

extern const Effect probedialogEffect;

namespace {

// These ids link the template items built in runSettings to the lookups in initialise and apply.
enum ControlId { brightnessBar = 10, patternList = 11, noteField = 12 };

// Loaded on WM_INITDIALOG, drawn on each WM_PAINT, and deleted and nulled on WM_DESTROY.
HBITMAP smallLogo = nullptr;

// An in-memory dialog template: DWORD-aligned items of WORDs.
class DialogTemplate {
 public:
  // The header is the style, the extended style, the item count, the rectangle, menu, class and
  // title, then the point size and face that DS_SETFONT requires. `items` must equal the number of
  // add calls that follow, six in runSettings.
  DialogTemplate(const wchar_t* title, short width, short height, int items) {
    addLong(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    addLong(0);
    words_.push_back(static_cast<WORD>(items));
    addRect(10, 10, width, height);
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard dialog class
    addText(title);
    words_.push_back(8);
    addText(L"MS Shell Dlg");
  }
  // 0xFFFF says that a predefined class atom follows instead of a class name.
  void add(WORD atom, DWORD style, short x, short y, short width, short height, WORD id, const wchar_t* text) {
    addItem(style, x, y, width, height, id);
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    addText(text);
    words_.push_back(0);  // no creation data
  }
  // A control of a registered class, by the class's name.
  void add(const wchar_t* className, short x, short y, short width, short height, WORD id) {
    addItem(0, x, y, width, height, id);
    addText(className);
    addText(L"");
    words_.push_back(0);  // no creation data
  }
  // The words are wide text either way; the cast only matches the parameter type of
  // DialogBoxIndirectParamA.
  LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

 private:
  void addItem(DWORD style, short x, short y, short width, short height, WORD id) {
    // An odd word count would start the item 2 bytes past a DWORD boundary, so one zero word pads
    // it.
    if (words_.size() % 2 != 0) words_.push_back(0);
    addLong(style | WS_CHILD | WS_VISIBLE);
    addLong(0);
    addRect(x, y, width, height);
    words_.push_back(id);
  }
  // The low word goes first, which is the in-memory order of a DWORD on Windows.
  void addLong(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void addRect(short x, short y, short width, short height) {
    for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
  }
  void addText(const wchar_t* text) {
    // The do-while pushes the terminating zero too, so an empty string takes exactly one word.
    do words_.push_back(static_cast<WORD>(*text)); while (*text++ != 0);
  }
  std::vector<WORD> words_;
};

// Atoms of the predefined Button, Edit, ScrollBar and ComboBox classes.
constexpr WORD buttonClass = 0x0080, editClass = 0x0081, scrollBarClass = 0x0084, comboBoxClass = 0x0085;

void initialise(HWND dialog) {
  HWND bar = GetDlgItem(dialog, brightnessBar);
  const SliderRange& brightness = probeConstants.sliders[0];
  SetScrollRange(bar, SB_CTL, brightness.minimum, brightness.maximum, FALSE);
  SetScrollPos(bar, SB_CTL, live.sliderValue1, TRUE);
  // String resources from 500 upward become list entries until one is missing or reads "0". The
  // selection is then set by sliderValue2, so the entries must follow the pattern order.
  for (unsigned id = 500;; ++id) {
    char entry[64];
    if (platform::loadString(id, entry, sizeof entry) == 0 || lstrcmpA(entry, "0") == 0) break;
    SendDlgItemMessageA(dialog, patternList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
  SendDlgItemMessageA(dialog, patternList, CB_SETCURSEL, static_cast<WPARAM>(live.sliderValue2), 0);
}

void apply(HWND dialog) {
  live.sliderValue1 = static_cast<std::int16_t>(GetScrollPos(GetDlgItem(dialog, brightnessBar), SB_CTL));
  live.sliderValue2 = static_cast<std::int16_t>(SendDlgItemMessageA(dialog, patternList, CB_GETCURSEL, 0, 0));
  char note[128] = {};
  GetDlgItemTextA(dialog, noteField, note, sizeof note);
  // Only a non-empty note is shown. At most 127 characters are read.
  if (note[0] != '\0') platform::showMessageBox(note, platform::MessageIcon::exclamation);
  if (EffectParameters* parameters = currentParameters()) storeLiveValues(*parameters);
}

INT_PTR CALLBACK probeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog);
      ui::sizeControl(dialog, ui::turningLogoId, 36, 34);
      smallLogo = ui::loadLogo(ui::smallLogoBitmap);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Begin and EndPaint validate the update region, since an unvalidated one keeps WM_PAINT
      // coming. The logo is drawn afterwards.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      ui::paintLogo(dialog, ui::turningLogoId, smallLogo);
      return TRUE;
    }
    case WM_DESTROY:
      DeleteObject(smallLogo);
      smallLogo = nullptr;
      return FALSE;
    case WM_HSCROLL:
      // A scroll bar control does not move its own thumb. Only dragging sets the position, and
      // arrow and page clicks leave it alone. The cast to short keeps negative brightness values.
      if (LOWORD(wParam) == SB_THUMBPOSITION || LOWORD(wParam) == SB_THUMBTRACK) {
        SetScrollPos(reinterpret_cast<HWND>(lParam), SB_CTL, static_cast<short>(HIWORD(wParam)), TRUE);
      }
      return TRUE;
    case WM_COMMAND:
      // OK stores the values and returns 0. Cancel returns 1 and leaves the live values unchanged.
      if (LOWORD(wParam) == IDOK) {
        apply(dialog);
        EndDialog(dialog, 0);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

int runSettings(platform::WindowHandle parent) {
  DialogTemplate form(L"Probe", 180, 110, 6);
  form.add(L"BMP", 4, 1, 20, 20, ui::turningLogoId);
  form.add(scrollBarClass, SBS_HORZ, 10, 30, 160, 10, brightnessBar, L"");
  form.add(comboBoxClass, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 46, 100, 60, patternList, L"");
  form.add(editClass, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 64, 160, 12, noteField, L"");
  form.add(buttonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 88, 45, 14, IDOK, L"OK");
  form.add(buttonClass, BS_PUSHBUTTON | WS_TABSTOP, 125, 88, 45, 14, IDCANCEL, L"Cancel");
  // The template names the "BMP" class, so it must be registered before the dialog is created. The
  // class is unregistered once the modal loop returns.
  if (!ui::registerBitmapControl()) return 1;
  const auto result = static_cast<int>(DialogBoxIndirectParamA(platform::moduleInstance(), form.get(),
                                                               static_cast<HWND>(parent), probeDialogProc, 0));
  ui::unregisterBitmapControl();
  return result;
}

const DialogSeam probeDialogs{ui::runAbout, runSettings};

// The seam is installed first; then the probe's own configure step runs.
void configureWithDialog() {
  setDialogSeam(probeDialogs);
  probeEffect.configureEffect();
}

}  // namespace

// Apart from configuration, this effect reuses every step of probeEffect.
const Effect probedialogEffect{probeConstants,           configureWithDialog,      probeEffect.prepareEffect,
                               probeEffect.startEffect,  probeEffect.continueEffect, probeEffect.finishEffect};

}  // namespace tessary
