#include "glsl_pieces.h"

namespace tessview {

std::string glslPiece(const char* file, const char* name) {
  const std::string text = file;
  const std::string marker = std::string("//@ ") + name + "\n";
  size_t start = text.rfind(marker, 0) == 0 ? 0 : text.find("\n" + marker);
  if (start == std::string::npos)
    return "";
  start = text.find('\n', start == 0 ? 0 : start + 1) + 1;
  const size_t end = text.find("\n//@ ", start - 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

std::string fillGlsl(std::string text,
                     const std::vector<std::pair<const char*, std::string>>& values) {
  for (const auto& value : values) {
    const std::string key = std::string("${") + value.first + "}";
    const bool lines = !value.second.empty() && value.second.back() == '\n';
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.second.size())) {
      const bool ownLine = lines && text.compare(at + key.size(), 1, "\n") == 0;
      text.replace(at, key.size() + (ownLine ? 1 : 0), value.second);
    }
  }
  return text;
}

} // namespace tessview
