// The string and path helpers over arbitrary bytes.
#include "fuzz_check.h"
#include <tesskit/util/string_utils.h>

#include <string>

using namespace tesskit;

namespace {
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string s = input.substr(0, split);
  const std::string other = split == std::string::npos ? std::string() : input.substr(split + 1);

  const std::string t = trim(s);
  FUZZ_CHECK(t.empty() || (!isSpace(t.front()) && !isSpace(t.back())));
  FUZZ_CHECK(s.find(t) != std::string::npos && trim(t) == t);

  const std::string lower = toLower(s), upper = toUpper(s), spaced = tabsToSpaces(s);
  FUZZ_CHECK(lower.size() == s.size() && upper.size() == s.size() && spaced.size() == s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    FUZZ_CHECK(!(lower[i] >= 'A' && lower[i] <= 'Z') && !(upper[i] >= 'a' && upper[i] <= 'z'));
    if (c >= 0x80 || !((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
      FUZZ_CHECK(lower[i] == s[i] && upper[i] == s[i]);
    FUZZ_CHECK(spaced[i] == (c == '\t' ? ' ' : s[i]));
  }

  const std::string stripped = stripQuotes(s);
  FUZZ_CHECK(stripped.size() == ((!s.empty() && (s[0] == '"' || s[0] == '\''))
                                     ? (s.size() < 2 ? 0 : s.size() - 2)
                                     : s.size()));

  std::string word, rest;
  splitFirstWord(s, word, rest);
  FUZZ_CHECK(word.find_first_of(" \t") == std::string::npos &&
             s.compare(0, word.size(), word) == 0);
  FUZZ_CHECK(rest.find('\t') == std::string::npos && trim(rest) == rest);

  FUZZ_CHECK(pathDirectory(s) + pathFileName(s) == s);
  const std::string file = pathFileName(s), base = pathBaseName(s), extension = pathExtension(s);
  FUZZ_CHECK(file.find_first_of("/\\:") == std::string::npos);
  FUZZ_CHECK(base.find('.') == std::string::npos);
  FUZZ_CHECK(file == (file.find('.') == std::string::npos ? base : base + "." + extension));

  const std::string joined = joinPath(other, s);
  if (other.empty())
    FUZZ_CHECK(joined == s);
  else
    FUZZ_CHECK(joined.find('/') == std::string::npos && joined.size() >= other.size() + s.size());
  return 0;
}
