#include "tessview/platform/extension_list.h"

#include <cstring>

namespace tessview {

bool hasExtension(const char* list, const char* word) {
  if (!list)
    return false;
  const size_t n = std::strlen(word);
  for (const char* p = std::strstr(list, word); p; p = std::strstr(p + 1, word))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
      return true;
  return false;
}

} // namespace tessview
