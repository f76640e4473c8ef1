// What a host sees of every plug-in DLL before running it, shared by the
// wine tests and the static reading of the DLLs.
#include "tests/e2e/registration.h"

#include <cctype>
#include <cstdio>

namespace tessary::e2e {

// Every plug-in name. The tests filter it by which native libraries or Windows DLLs actually
// exist.
const std::vector<std::string> allPlugins = {"orvale", "kesmid", "dranth", "welmor", "pribel", "vossin", "lumtar",
                                             "quorn",  "hesket", "bramil", "tindle", "zarrow", "mirvel", "fennow",
                                             "ostrum", "nimbrel", "pewlin", "yorrin", "dovrak"};
// These plug-ins register as collection 3: the PIMI text and the settings and help file names of
// strings 101 and 105 carry a 3. All others carry a 2.
const std::set<std::string> collectionThree = {"dranth", "pribel", "hesket"};
// The texture family adds TextureDialogProc to the exports, dialog 300, the TIFF resources and
// string 600.
const std::set<std::string> textureFamily = {"orvale", "kesmid", "dranth", "welmor"};

namespace {

// Two bytes, low first: 0x1234 gives 34 12.
std::string le16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }
// The low 16 bits go first, then the high 16; le16 masks each half to its own two bytes, so 16
// gives 10 00 00 00.
std::string le32(long value) { return le16(static_cast<int>(value & 0xFFFF)) + le16(static_cast<int>(value >> 16)); }

}  // namespace

// Two lowercase hex digits per byte; `digits` holds the two digits and snprintf's terminating NUL.
std::string hex(const std::string& bytes) {
  std::string text;
  char digits[3];
  // Taking bytes as unsigned char makes 0x80 and above print as two digits rather than as a
  // sign-extended negative value.
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

// The registration resources a host reads, byte for byte.
std::string moduleInformation(int collection) {
  // In order: le16(3), the text ending in the collection number, a NUL, le16(3), le32(0),
  // le32(16), le16(10) and four spaces. The NUL is built as std::string(1, '\0') because a "\0"
  // inside a literal would end the C string and never be appended.
  return le16(3) + "Quillmark: Tessary " + std::to_string(collection) + std::string(1, '\0') + le16(3) + le32(0) +
         le32(16) + le16(10) + "    ";
}
// A 16-bit 3, then for example "QM Dovrak..." and a closing NUL.
std::string menuName(const std::string& displayName) { return le16(3) + "QM " + displayName + "..." + std::string(1, '\0'); }
std::string filterTable() {
  std::string bytes;
  // Twenty-five little-endian 16-bit values, 50 bytes in all.
  for (int value : {0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 255, 5, 2, 5, 2, 5, 2}) bytes += le16(value);
  return bytes;
}

// Ids 314 and 315 have no entry. expectedStrings walks this map in key order, so its output stays
// ascending.
const std::map<int, std::string> messages = {
    {300, "Not enough memory to complete this operation."},
    {301, "An error (bad data) prevented the completion of this operation."},
    {302, "An error (resource not found) prevented the completion of this operation."},
    {303, "The image or selection to be filtered is too small. Please choose a larger image or selection."},
    {304, "An error occurred while trying to access and initialize the Stored Settings file."},
    {305, "An error occurred while trying to display the Parameters dialog."},
    {306, "An error occurred while trying to update the Stored Settings file."},
    {307, "There is no more space to save any new settings. Remove any existing settings to free space."},
    {308, "The 'Defaults' settings cannot be overwritten."},
    {309, "Not enough memory"},
    {310, "for effect Preview."},
    {311, "An error occurred while trying to display the information box."},
    {312, "The color balance control does not operate on gray scale images."},
    {313, "An error occurred while trying to display information about this effect."},
    {316, "An error occurred while trying to display the image."},
    {317, "This effect cannot be run because it is already in use."},
    {318, "This effect cannot be run because language resource files cannot be found. Please re-install the program."},
    {319, "This effect uses the foreground and background colors. Since they are the same, all details in the image "
          "will be lost. Please ensure that the foreground and background colors are different."},
    {320, "The texture file could not be opened. It may have been moved, deleted, locked, unmounted or already be in "
          "use."},
    {321, "An error occurred while reading the texture file."},
    {322, "The settings file (.set extension) is an old version. Please delete this file and then run the effect once "
          "again."},
    {323, "An invalid number has been specified in an edit field."},
    {324, "A pribel edge has too many points. Please specify a larger value for Edge Simplicty and/or a lower value for "
          "Edge Fidelity."},
    {325, "An illegal setting name has been entered. Please try again."},
};

// Only the first letter is raised: "dovrak" becomes "Dovrak". The unsigned char cast keeps toupper
// defined for bytes above 127.
std::string displayNameOf(const std::string& name) {
  std::string displayName = name;
  displayName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(displayName[0])));
  return displayName;
}

// For collection 2 the file names are "Tomex2.set" and "Tomex2.hlp". The list comes out in
// ascending id order: 101 to 105, 201, the messages, then 600.
std::vector<std::string> expectedStrings(const std::string& displayName, int collection, bool texture) {
  const std::string tomex = "Tomex" + std::to_string(collection);
  std::vector<std::string> strings = {"string 101 " + tomex + ".set", "string 102 Defaults",
                                      "string 103 Are you sure you want to remove '%s'?",
                                      "string 104 Replace existing '%s'?", "string 105 " + tomex + ".hlp",
                                      "string 201 " + displayName};
  for (const auto& [id, text] : messages) strings.push_back("string " + std::to_string(id) + " " + text);
  if (texture) strings.push_back("string 600 tif|*.tif|");
  return strings;
}

// A set, so comparing it ignores order; the texture family has nine names, the rest eight.
std::set<std::string> expectedExports(bool texture) {
  std::set<std::string> exports = {"AboutDialogProc", "AfterPictWndProc", "BeforePictWndProc", "DoParameters",
                                   "DoSettings",      "DrawBMPProc",      "ENTRYPOINT1",       "ProxyPictWndProc"};
  if (texture) exports.insert("TextureDialogProc");
  return exports;
}

// Dialog 700 is the about box that TheAboutBoxTemplate reads.
std::vector<int> expectedDialogs(bool texture) {
  std::vector<int> dialogs = {100, 400, 700};
  if (texture) dialogs.push_back(300);
  return dialogs;
}

// Width, height and bit count are compared with each bitmap's BITMAPINFOHEADER; the bit count also
// sets the palette size in the logo test.
const std::vector<Logo> logos = {
    {"QM_MARK", 36, 34, 24},
    {"QM_SMALL", 180, 25, 8},
    {"QM_LOGO", 488, 64, 8},
    {"QM_IMAGE", 488, 98, 1},
};

std::vector<std::string> cursorNames() {
  std::vector<std::string> names;
  for (int frame = 1; frame <= 7; ++frame) names.push_back("GLOBE" + std::to_string(frame));
  return names;
}

}  // namespace tessary::e2e
