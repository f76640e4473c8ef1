// What a host sees of every plug-in DLL before running it: the registration
// resources byte for byte, the strings it shows, and the names it may export.
// The wine tests ask winhost for them; the static tests read the PE files.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tessary::e2e {

extern const std::vector<std::string> allPlugins;
extern const std::set<std::string> collectionThree;
extern const std::set<std::string> textureFamily;

// The message table, strings 300 to 325; ids without a message are empty.
extern const std::map<int, std::string> messages;

// "PIMI", "_QZFM" and "FLTD" number 1 of a plug-in of `collection` whose
// display name is `displayName`.
std::string moduleInformation(int collection);
std::string menuName(const std::string& displayName);
std::string filterTable();

// The display name of string 201: the file name with a capital.
std::string displayNameOf(const std::string& name);

// The strings a host may read, in id order as "string ID TEXT": the
// collection's file names and texts 101-105, 201, the messages, and for the
// texture family the file filter 600.
std::vector<std::string> expectedStrings(const std::string& displayName, int collection, bool texture);

// The names a plug-in exports, and no others (ENTRYPOINT1 among them).
std::set<std::string> expectedExports(bool texture);

// The dialog templates every plug-in carries (300 only in the texture family).
std::vector<int> expectedDialogs(bool texture);

// The logos by resource name, with their size and colour depth.
struct Logo {
  const char* name;
  int width, height, bits;
};
extern const std::vector<Logo> logos;

// The busy cursor's frames, GLOBE1 ... GLOBE7.
std::vector<std::string> cursorNames();

std::string hex(const std::string& bytes);

}  // namespace tessary::e2e
