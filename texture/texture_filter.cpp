#include <cstring>

#include "texture/texture_file_choice.h"

namespace tessary {

bool buildTextureFilter(char (&filter)[textureFilterBytes]) {
  std::memset(filter, 0, sizeof filter);
  // One byte is kept back so that the filter always ends in two zeros.
  const int length = platform::loadString(600, filter, textureFilterBytes - 1);
  if (length == 0) return false;
  const char separator = filter[length - 1];
  for (int i = 0; i < length; ++i) {
    if (filter[i] == separator) filter[i] = '\0';
  }
  return true;
}

}  // namespace tessary
