// The Windows DLLs read as files, without running them: each is built for
// its machine, exports only the names a host may call, and carries the
// registration resources and strings byte for byte. This runs on every
// machine, also where wine cannot execute the 32-bit build.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/dialog_template.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pe_file.h"
#include "tests/e2e/registration.h"

namespace tessary::e2e {
namespace {

// Both directories come from compile-time macros: the root holding one folder per Windows build,
// and the folder of the native build's plug-in shared libraries.
const std::string windowsBuilds = WINDOWS_BUILD_ROOT;
const std::string nativePlugins = NATIVE_PLUGIN_DIRECTORY;

// One Windows build: its folder under windowsBuilds, the machine value its PE header must carry,
// and the binutils objdump that can read its files.
struct WindowsBuild {
  const char* name;
  std::uint16_t machine;
  const char* objdump;
};

const WindowsBuild shipped{"win32", machineI386, "i686-w64-mingw32-objdump"};
const WindowsBuild testOnly{"win64", machineAmd64, "x86_64-w64-mingw32-objdump"};

// A file the parser refuses is recorded as a non-fatal failure with the parser's reason, and an
// empty PeFile is returned so the caller's own checks still run and report what is missing.
PeFile readDll(const std::string& path) {
  std::string error;
  const std::optional<PeFile> file = readPeFile(readFile(path), error);
  EXPECT_TRUE(file.has_value()) << path << ": " << error;
  return file.value_or(PeFile{});
}

// The dialogs, logos, cursors and built-in textures.
void expectOtherResources(const PeFile& dll, bool texture) {
  // "#5" is the numbered dialog resource type; each id from expectedDialogs must be present, and
  // dialogs not on that list are not looked at.
  for (int dialog : expectedDialogs(texture)) EXPECT_TRUE(dll.resources.count({"#5", dialog})) << dialog;
  for (const Logo& logo : logos) {
    const auto found = dll.namedResources.find({"#2", logo.name});
    ASSERT_NE(found, dll.namedResources.end()) << logo.name;
    // A bitmap resource is a BMP file without its 14-byte file header.
    const std::string& bitmap = found->second;
    // 40 bytes is the size of the BITMAPINFOHEADER read below, so the reads at offsets up to 15
    // stay inside the string.
    ASSERT_GE(bitmap.size(), 40u);
    // Reads `bytes` bytes at `at` as a little-endian number, starting from the highest byte: 28 00
    // 00 00 gives 0x28, that is 40.
    const auto number = [&](int at, int bytes) {
      long value = 0;
      for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bitmap[at + i]);
      return value;
    };
    // The header size, width at offset 4, height at 8, and bit count at 14 (after the two-byte
    // plane count at 12) must match the logo's row in `logos`.
    EXPECT_EQ(number(0, 4), 40) << logo.name;
    EXPECT_EQ(number(4, 4), logo.width) << logo.name;
    EXPECT_EQ(number(8, 4), logo.height) << logo.name;
    EXPECT_EQ(number(14, 2), logo.bits) << logo.name;
  }
  // "#12" is the grouped cursor type; each of GLOBE1 to GLOBE7 must be there by name.
  for (const std::string& cursor : cursorNames()) EXPECT_TRUE(dll.namedResources.count({"#12", cursor})) << cursor;
  // The four TIFF resources 17000 to 17003 must be present exactly in the texture family and
  // absent elsewhere; each one found must open with the little-endian TIFF signature.
  for (int id = 17000; id <= 17003; ++id) {
    const auto found = dll.resources.find({"TIFF", id});
    EXPECT_EQ(found != dll.resources.end(), texture) << id;
    if (found != dll.resources.end()) {
      EXPECT_EQ(found->second.substr(0, 4), std::string("II*\0", 4)) << id;
    }
  }
}

// Checks one DLL against what registration.h expects of `name`: machine, module name, the exact
// export set, the three registration resources, the strings, and then the remaining resources.
void expectRegistration(const PeFile& dll, const std::string& name, int collection, bool texture,
                        std::uint16_t machine) {
  EXPECT_EQ(dll.machine, machine);
  EXPECT_EQ(dll.moduleName, name + ".dll");
  EXPECT_EQ(dll.exports, expectedExports(texture));

  const std::string displayName = displayNameOf(name);
  // A missing resource gives the text "missing" rather than an empty string, so it cannot match
  // anything the registration functions build.
  const auto resource = [&](const char* type) {
    const auto found = dll.resources.find({type, 1});
    return found != dll.resources.end() ? found->second : "missing";
  };
  // Comparing hex text makes a failure print the differing bytes readably, and keeps embedded NULs
  // out of the message.
  EXPECT_EQ(hex(resource("PIMI")), hex(moduleInformation(collection)));
  EXPECT_EQ(hex(resource("_QZFM")), hex(menuName(displayName)));
  EXPECT_EQ(hex(resource("FLTD")), hex(filterTable()));

  // The strings the framework reads: 101-105, 201, the message table, 600.
  std::vector<std::string> strings;
  // Only the ids expectedStrings covers are kept, so other strings the DLL carries are ignored.
  // Vector equality also compares order, and expectedStrings lists its ids ascending.
  for (const auto& [id, text] : dll.strings) {
    if ((id >= 101 && id <= 105) || id == 201 || (id >= 300 && id <= 325) || id == 600) {
      strings.push_back("string " + std::to_string(id) + " " + text);
    }
  }
  EXPECT_EQ(strings, expectedStrings(displayName, collection, texture));
  expectOtherResources(dll, texture);
}

// Each build is checked through its two probe DLLs and every plug-in DLL whose native counterpart
// exists.
void expectBuild(const WindowsBuild& build) {
  const std::string root = windowsBuilds + "/" + build.name;
  for (const char* probe : {"probe", "probetexture"}) {
    SCOPED_TRACE(std::string(build.name) + " " + probe);
    // probe[5] is the character after "probe": 't' for "probetexture", the terminating NUL for
    // "probe", so only the first counts as the texture family. Both probes register as collection
    // 2.
    expectRegistration(readDll(root + "/tests/probe/" + probe + ".dll"), probe, 2, probe[5] == 't', build.machine);
  }
  // Every plug-in of the native build is also a DLL of this build.
  int plugins = 0;
  for (const std::string& name : allPlugins) {
    // Plug-ins the native build did not produce are skipped, so the list checked follows what was
    // built.
    if (!fileExists(nativePlugins + "/lib" + name + ".so")) continue;
    SCOPED_TRACE(std::string(build.name) + " " + name);
    const std::string dll = root + "/bin/" + name + ".dll";
    ASSERT_TRUE(fileExists(dll));
    // Names in collectionThree register as collection 3, every other plug-in as 2.
    expectRegistration(readDll(dll), name, collectionThree.count(name) ? 3 : 2, textureFamily.count(name) > 0,
                       build.machine);
    ++plugins;
  }
  // Without this the test would pass with no plug-in checked when the native folder is empty.
  EXPECT_GT(plugins, 0);
}

TEST(PeStatic, TheShipped32BitDllsAsAHostSeesThem) { expectBuild(shipped); }

TEST(PeStatic, The64BitTestDllsAsAHostSeesThem) { expectBuild(testOnly); }

// binutils' reading of the same files: the machine and the exported names.
TEST(PeStatic, TheReaderAgreesWithObjdump) {
  // Only probetexture is compared, as it carries the larger export set, with TextureDialogProc.
  for (const WindowsBuild& build : {shipped, testOnly}) {
    const std::string dll = windowsBuilds + "/" + build.name + "/tests/probe/probetexture.dll";
    const CommandResult dump = runCommand({build.objdump, "-p", dll});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const PeFile file = readDll(dll);
    // objdump's "file format" line names the architecture, and it must agree with the machine this
    // build was expected to have.
    EXPECT_NE(dump.out.find(build.machine == machineI386 ? "file format pei-i386" : "file format pei-x86-64"),
              std::string::npos);
    std::set<std::string> listed;
    const std::size_t table = dump.out.find("[Ordinal/Name Pointer] Table");
    ASSERT_NE(table, std::string::npos);
    // Parsing starts on the line after the table heading.
    std::size_t line = dump.out.find('\n', table) + 1;
    // The table ends at the first empty line (end == line) or at the end of the output. On each
    // line the export name is the text after the last space, so a line ending in " DoSettings"
    // adds "DoSettings".
    for (std::size_t end; (end = dump.out.find('\n', line)) != std::string::npos && end > line; line = end + 1) {
      const std::string text = dump.out.substr(line, end - line);
      listed.insert(text.substr(text.rfind(' ') + 1));
    }
    EXPECT_EQ(file.exports, listed) << build.name;
  }
}

// The about box's template in every shipped DLL: no caption, "Helv" 8, and
// the controls at their places in dialog units.
TEST(PeStatic, TheAboutBoxTemplate) {
  // Each control the about box must have, by id, with its window class and its rectangle in dialog
  // units.
  const struct {
    int id;
    const char* className;
    int x, y, width, height;
  } expected[] = {
      {103, "BMP", 5, 5, 20, 20},   {104, "BMP", 5, 50, 290, 45},     {105, "BMP", 5, 120, 290, 45},
      {100, "Static", 5, 165, 290, 30}, {1, "Button", 125, 200, 50, 14},
  };
  // The caption style is two bits; buttonKind masks a button's type, in which the value 1 marks
  // the default push button.
  constexpr std::uint32_t caption = 0x00C00000, buttonKind = 0xF, defaultButton = 1;
  // Only the 32-bit build is checked: its probe.dll and every plug-in DLL present in its bin
  // folder.
  std::vector<std::string> dlls = {windowsBuilds + "/win32/tests/probe/probe.dll"};
  for (const std::string& name : allPlugins) {
    if (fileExists(windowsBuilds + "/win32/bin/" + name + ".dll")) dlls.push_back(windowsBuilds + "/win32/bin/" + name + ".dll");
  }
  for (const std::string& path : dlls) {
    SCOPED_TRACE(path);
    const PeFile dll = readDll(path);
    const auto found = dll.resources.find({"#5", 700});
    ASSERT_NE(found, dll.resources.end());
    const std::optional<DialogTemplate> about = readDialogTemplate(found->second);
    ASSERT_TRUE(about.has_value());
    // The style must not hold both caption bits; holding one of them passes.
    EXPECT_NE(about->style & caption, caption);
    EXPECT_EQ(std::vector<int>({about->x, about->y, about->width, about->height}), std::vector<int>({10, 24, 300, 220}));
    EXPECT_EQ(about->font, "Helv");
    EXPECT_EQ(about->pointSize, 8);
    // An exact count, together with a match for each expected id below, leaves no room for another
    // control.
    ASSERT_EQ(about->controls.size(), std::size(expected));
    for (const auto& want : expected) {
      // Controls are found by id, so their order inside the template does not matter.
      const auto control = std::find_if(about->controls.begin(), about->controls.end(),
                                        [&](const DialogControl& c) { return c.id == want.id; });
      ASSERT_NE(control, about->controls.end()) << want.id;
      EXPECT_EQ(control->className, want.className) << want.id;
      EXPECT_EQ(std::vector<int>({control->x, control->y, control->width, control->height}),
                std::vector<int>({want.x, want.y, want.width, want.height}))
          << want.id;
    }
    const auto& controls = about->controls;
    const auto ok = std::find_if(controls.begin(), controls.end(), [](const DialogControl& c) { return c.id == 1; });
    EXPECT_EQ(ok->text, "OK");
    // The low four bits of the OK button's style must make it the default button.
    EXPECT_EQ(ok->style & buttonKind, defaultButton);
    // The notice names the product, its version and its licence.
    const auto notice = std::find_if(controls.begin(), controls.end(), [](const DialogControl& c) { return c.id == 100; });
    // TESSARY_VERSION is a compile-time macro, so the notice must carry the version the test was
    // built with.
    for (const std::string& part : {std::string("Tessary ") + TESSARY_VERSION, std::string("MIT licence")}) {
      EXPECT_NE(notice->text.find(part), std::string::npos) << notice->text;
    }
  }
}

// Both Windows builds draw their logos with their own run of the art tool:
// the same bytes each time, and a picture rather than one flat colour.
TEST(PeStatic, TheLogosAreTheSameInBothBuildsAndNotBlank) {
  // Each build draws its logos with its own run of the art tool, so equal bytes show that tool
  // gives the same output each time.
  const PeFile shippedDll = readDll(windowsBuilds + "/win32/tests/probe/probe.dll");
  const PeFile testDll = readDll(windowsBuilds + "/win64/tests/probe/probe.dll");
  for (const Logo& logo : logos) {
    SCOPED_TRACE(logo.name);
    // at() throws if a logo is absent, which ends this test with an error instead of a failed
    // check.
    const std::string& bitmap = shippedDll.namedResources.at({"#2", logo.name});
    EXPECT_EQ(hex(bitmap), hex(testDll.namedResources.at({"#2", logo.name})));
    ASSERT_GE(bitmap.size(), 40u);
    // biClrUsed sits at offset 32; only its two low bytes are read.
    const std::size_t used = static_cast<std::uint8_t>(bitmap[32]) | static_cast<std::uint8_t>(bitmap[33]) << 8;
    // A palette exists only at 8 bits or fewer: 4 bytes per entry, biClrUsed entries or else
    // 2^bits. QM_IMAGE at 1 bit with zero used gives 4 × 2 = 8 bytes, QM_LOGO at 8 bits gives
    // 1024, and QM_MARK at 24 bits has none.
    const std::size_t palette = logo.bits > 8 ? 0 : 4 * (used != 0 ? used : std::size_t{1} << logo.bits);
    // std::min keeps the start inside the string. A bitmap with no pixel bytes leaves `pixels`
    // empty, and the check below then fails.
    const std::string pixels = bitmap.substr(std::min(bitmap.size(), 40 + palette));
    // At least one pixel byte must differ from the first, so the logo is not a single repeated
    // byte.
    EXPECT_NE(pixels.find_first_not_of(pixels[0]), std::string::npos);
  }
}

// Each malformed input must be refused with a non-empty reason instead of yielding a partial
// PeFile.
TEST(PeStatic, ABadFileIsRefusedWithAReason) {
  const std::string dll = readFile(windowsBuilds + "/win32/tests/probe/probe.dll");
  std::string wrongSignature = dll;
  // Overwrites the byte at the offset given by the low byte of the field at 0x3C, which is where
  // the "PE\0\0" signature begins when the header lies within the first 256 bytes.
  wrongSignature[dll[0x3C] & 0xFF] = 'X';
  std::string farHeader = dll;
  // 0x3F is the top byte of the four-byte header offset at 0x3C, so the offset becomes at least
  // 0x7F000000.
  farHeader[0x3F] = 0x7F;  // the PE header beyond the end of the file
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only MZ", "MZ"},
      {"wrong signature", wrongSignature},
      {"header beyond the end", farHeader},
      {"cut inside a resource", dll.substr(0, dll.find("Quillmark") + 4)},
      {"cut inside the headers", dll.substr(0, 0x100)},
  };
  for (const auto& bad : cases) {
    std::string error;
    EXPECT_FALSE(readPeFile(bad.bytes, error).has_value()) << bad.what;
    EXPECT_FALSE(error.empty()) << bad.what;
  }
}

}  // namespace
}  // namespace tessary::e2e
