// The entries of a drop-down list, read from consecutive string ids.
#pragma once

#include <string>
#include <vector>

namespace tessary {

// Strings firstId, firstId + 1, ... up to, not including, the first that
// reads "0". False when a string before that mark is missing (the entries
// read so far stay in `entries`).
bool loadStringList(unsigned firstId, std::vector<std::string>& entries);

constexpr unsigned controlListFirstString = 500;  // the effect's list, or the texture types

}  // namespace tessary
