#include <tesskit/util/string_utils.h>

#include <sys/stat.h>

namespace tesskit {

namespace {

bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\:"); }

} // namespace

std::string trim(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && isSpace(static_cast<unsigned char>(s[i])))
    ++i;
  size_t j = s.size();
  while (j > i && isSpace(static_cast<unsigned char>(s[j - 1])))
    --j;
  return s.substr(i, j - i);
}

std::string tabsToSpaces(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c == '\t')
      c = ' ';
  return out;
}

std::string toLower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string toUpper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string stripQuotes(const std::string& s) {
  if (!s.empty() && (s[0] == '"' || s[0] == '\''))
    return s.size() < 2 ? std::string() : s.substr(1, s.size() - 2);
  return s;
}

void splitFirstWord(const std::string& line, std::string& word, std::string& rest) {
  size_t i = line.find_first_of(" \t");
  if (i == std::string::npos)
    i = line.size();
  word = line.substr(0, i);
  rest = tabsToSpaces(trim(line.substr(i)));
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty())
    return name;
  std::string out = directory;
  if (!isSeparator(out.back()))
    out += '\\';
  out += name;
  for (char& c : out)
    if (c == '/')
      c = '\\';
  return out;
}

std::string pathDirectory(const std::string& path) {
  const size_t k = lastSeparator(path);
  return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

std::string pathFileName(const std::string& path) {
  const size_t k = lastSeparator(path);
  return k == std::string::npos ? path : path.substr(k + 1);
}

std::string pathBaseName(const std::string& path) {
  const std::string file = pathFileName(path);
  return file.substr(0, file.find('.'));
}

std::string pathExtension(const std::string& path) {
  const std::string file = pathFileName(path);
  const size_t d = file.find('.');
  return d == std::string::npos ? std::string() : file.substr(d + 1);
}

} // namespace tesskit
