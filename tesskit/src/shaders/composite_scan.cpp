#include <tesskit/shaders/composite_scan.h>

#include <tesskit/util/string_utils.h>

#include <cstring>

namespace tesskit {

int compositeKeyword(const std::string& headerName) {
  const std::string name = toLower(trim(headerName));
  for (int k = 0; k < kCompositeStageCount; ++k)
    if (name == kShaderStages[k].keyword)
      return k;
  return -1;
}

CompositeSections scanComposite(const uint8_t* text, int32_t length, int32_t from) {
  CompositeSections sections;
  SectionRange open;
  int current = -1;
  auto close = [&] {
    if (open.end > open.start && current >= 0)
      sections.ranges[current] = open;
  };
  int32_t pos = from < 0 ? 0 : from;
  while (pos < length) {
    const uint8_t* lineStart = text + pos;
    const void* newline = std::memchr(lineStart, '\n', static_cast<size_t>(length - pos));
    const int32_t lineEnd =
        newline ? static_cast<int32_t>(static_cast<const uint8_t*>(newline) - text) : length;
    const int32_t next = newline ? lineEnd + 1 : length;
    if (lineEnd - pos >= 2 && lineStart[0] == '-' && lineStart[1] == '-') {
      close();
      open.start = open.end = next;
      current = compositeKeyword(std::string(reinterpret_cast<const char*>(lineStart + 2),
                                             static_cast<size_t>(lineEnd - pos - 2)));
    } else {
      open.end = next;
    }
    pos = next;
  }
  close();
  return sections;
}

} // namespace tesskit
