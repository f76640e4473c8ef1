// The open-file dialog for a texture file.
#include <windows.h>

#include <commdlg.h>

#include "core/errors.h"
#include "texture/texture_file_choice.h"

namespace tessary {
namespace {

constexpr DWORD pathBytes = 255;

// The extended errors that mean the dialog itself could not be shown, as
// opposed to the user cancelling it.
bool dialogFailed(DWORD error) {
  return (error >= 1 && error <= 12) || error == 4097 || error == 4099 || error == 4102 || error == 4105;
}

}  // namespace

int chooseTextureFile(platform::WindowHandle owner, char* path) {
  path[0] = '\0';
  char filter[textureFilterBytes];
  if (!buildTextureFilter(filter)) {
    showError(errorResourceMissing);
    return 0;
  }
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(owner);
  dialog.lpstrFilter = filter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = pathBytes;
  dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (GetOpenFileNameA(&dialog)) {
    CharLowerA(path);
    return 1;
  }
  if (dialogFailed(CommDlgExtendedError())) showError(errorDialog);
  return 0;
}

}  // namespace tessary
