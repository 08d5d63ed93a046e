#include "tessview/core/quoted.h"

namespace tessview {

std::string quoted(const std::string& text) { return "'" + oneLine(text) + "'"; }

std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (u < 0x20 || u == 0x7f) {
      const char* hex = "0123456789abcdef";
      out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
    } else
      out += c;
  }
  return out;
}

} // namespace tessview
