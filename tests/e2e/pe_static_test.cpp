// The Windows DLLs read as files, without running them: each is built for
// its machine, exports only the names a host may call, and carries the
// registration resources and strings byte for byte. This runs on every
// machine, also where wine cannot execute the 32-bit build.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pe_file.h"
#include "tests/e2e/registration.h"

namespace tessary::e2e {
namespace {

const std::string windowsBuilds = WINDOWS_BUILD_ROOT;
const std::string nativePlugins = NATIVE_PLUGIN_DIRECTORY;

struct WindowsBuild {
  const char* name;
  std::uint16_t machine;
  const char* objdump;
};

const WindowsBuild shipped{"win32", machineI386, "i686-w64-mingw32-objdump"};
const WindowsBuild testOnly{"win64", machineAmd64, "x86_64-w64-mingw32-objdump"};

PeFile readDll(const std::string& path) {
  std::string error;
  const std::optional<PeFile> file = readPeFile(readFile(path), error);
  EXPECT_TRUE(file.has_value()) << path << ": " << error;
  return file.value_or(PeFile{});
}

void expectRegistration(const PeFile& dll, const std::string& name, int collection, bool texture,
                        std::uint16_t machine) {
  EXPECT_EQ(dll.machine, machine);
  EXPECT_EQ(dll.moduleName, name + ".dll");
  EXPECT_TRUE(dll.exports.count("ENTRYPOINT1"));
  const std::set<std::string> allowed = allowedExports(texture);
  for (const std::string& exported : dll.exports) EXPECT_TRUE(allowed.count(exported)) << exported;

  const std::string displayName = displayNameOf(name);
  const auto resource = [&](const char* type) {
    const auto found = dll.resources.find({type, 1});
    return found != dll.resources.end() ? found->second : "missing";
  };
  EXPECT_EQ(hex(resource("PIMI")), hex(moduleInformation(collection)));
  EXPECT_EQ(hex(resource("_QZFM")), hex(menuName(displayName)));
  EXPECT_EQ(hex(resource("FLTD")), hex(filterTable()));

  // The strings a host reads: 201 and the message table.
  std::vector<std::string> strings;
  for (const auto& [id, text] : dll.strings) {
    if (id == 201 || (id >= 300 && id <= 325)) strings.push_back("string " + std::to_string(id) + " " + text);
  }
  EXPECT_EQ(strings, expectedStrings(displayName));
}

void expectBuild(const WindowsBuild& build) {
  const std::string root = windowsBuilds + "/" + build.name;
  for (const char* probe : {"probe", "probetexture"}) {
    SCOPED_TRACE(std::string(build.name) + " " + probe);
    expectRegistration(readDll(root + "/tests/probe/" + probe + ".dll"), probe, 2, probe[5] == 't', build.machine);
  }
  // Every plug-in of the native build is also a DLL of this build.
  int plugins = 0;
  for (const std::string& name : allPlugins) {
    if (!fileExists(nativePlugins + "/lib" + name + ".so")) continue;
    SCOPED_TRACE(std::string(build.name) + " " + name);
    const std::string dll = root + "/bin/" + name + ".dll";
    ASSERT_TRUE(fileExists(dll));
    expectRegistration(readDll(dll), name, collectionThree.count(name) ? 3 : 2, textureFamily.count(name) > 0,
                       build.machine);
    ++plugins;
  }
  EXPECT_GT(plugins, 0);
}

TEST(PeStatic, TheShipped32BitDllsAsAHostSeesThem) { expectBuild(shipped); }

TEST(PeStatic, The64BitTestDllsAsAHostSeesThem) { expectBuild(testOnly); }

// binutils' reading of the same files: the machine and the exported names.
TEST(PeStatic, TheReaderAgreesWithObjdump) {
  for (const WindowsBuild& build : {shipped, testOnly}) {
    const std::string dll = windowsBuilds + "/" + build.name + "/tests/probe/probetexture.dll";
    const CommandResult dump = runCommand({build.objdump, "-p", dll});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const PeFile file = readDll(dll);
    EXPECT_NE(dump.out.find(build.machine == machineI386 ? "file format pei-i386" : "file format pei-x86-64"),
              std::string::npos);
    std::set<std::string> listed;
    const std::size_t table = dump.out.find("[Ordinal/Name Pointer] Table");
    ASSERT_NE(table, std::string::npos);
    std::size_t line = dump.out.find('\n', table) + 1;
    for (std::size_t end; (end = dump.out.find('\n', line)) != std::string::npos && end > line; line = end + 1) {
      const std::string text = dump.out.substr(line, end - line);
      listed.insert(text.substr(text.rfind(' ') + 1));
    }
    EXPECT_EQ(file.exports, listed) << build.name;
  }
}

TEST(PeStatic, ABadFileIsRefusedWithAReason) {
  const std::string dll = readFile(windowsBuilds + "/win32/tests/probe/probe.dll");
  std::string wrongSignature = dll;
  wrongSignature[dll[0x3C] & 0xFF] = 'X';
  std::string farHeader = dll;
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
