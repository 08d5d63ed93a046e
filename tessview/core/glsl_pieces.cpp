#include "tessview/core/glsl_pieces.h"

#include <algorithm>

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

std::string glslInline(const char* file, const char* name) {
  std::string piece = glslPiece(file, name);
  if (!piece.empty() && piece.back() == '\n')
    piece.pop_back();
  return piece;
}

std::string glslLinesFor(const std::string& text, const std::vector<std::string>& flags) {
  static const std::string kIf = "//@if ";
  std::string kept;
  for (size_t start = 0; start < text.size();) {
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string::npos ? text.size() : newline + 1;
    std::string line = text.substr(start, end - start);
    start = end;
    const size_t mark = line.rfind(kIf);
    if (mark == std::string::npos) {
      kept += line;
      continue;
    }
    std::string flag = line.substr(mark + kIf.size());
    if (!flag.empty() && flag.back() == '\n')
      flag.pop_back();
    const bool negated = !flag.empty() && flag[0] == '!';
    const bool has =
        std::find(flags.begin(), flags.end(), flag.substr(negated ? 1 : 0)) != flags.end();
    if (has == negated)
      continue;
    line.erase(mark);
    const size_t content = line.find_last_not_of(' ');
    line.erase(content == std::string::npos ? 0 : content + 1);
    kept += line + (newline == std::string::npos ? "" : "\n");
  }
  return kept;
}

std::string fillGlsl(std::string text,
                     const std::vector<std::pair<const char*, std::string>>& values) {
  for (const auto& value : values) {
    const std::string key = std::string("${") + value.first + "}";
    const bool lines = value.second.empty() || value.second.back() == '\n';
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.second.size())) {
      const bool ownLine =
          lines && (at == 0 || text[at - 1] == '\n') && text.compare(at + key.size(), 1, "\n") == 0;
      text.replace(at, key.size() + (ownLine ? 1 : 0), value.second);
    }
  }
  return text;
}

} // namespace tessview
