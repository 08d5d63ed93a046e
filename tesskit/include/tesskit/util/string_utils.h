#pragma once
// String and path helpers over byte strings. No encoding is interpreted:
// whitespace is the six ASCII bytes " \t\n\v\f\r", case mapping touches only
// A-Z and a-z, and bytes 0x80-0xFF pass through unchanged. The path functions
// treat "/", "\" and ":" as separators and look for the first ".", not the
// last. Pure except fileExists; need no GL context.

#include <string>

namespace tesskit {

std::string trim(const std::string& s);
std::string tabsToSpaces(const std::string& s);
std::string toLower(const std::string& s);
std::string toUpper(const std::string& s);
// Without its first and last byte when it begins with " or '; the last byte
// is not examined.
std::string stripQuotes(const std::string& s);
// word: up to the first space or tab; rest: the remainder trimmed, with its
// tabs turned into spaces.
void splitFirstWord(const std::string& line, std::string& word, std::string& rest);
// True when the file system can report a status for path (folders count).
bool fileExists(const std::string& path);
// directory + "\" + name (no second separator), every "/" turned into "\";
// name unchanged when directory is empty.
std::string joinPath(const std::string& directory, const std::string& name);
std::string pathDirectory(const std::string& path); // keeps the final separator
std::string pathFileName(const std::string& path);
std::string pathBaseName(const std::string& path);  // file name up to its first "."
std::string pathExtension(const std::string& path); // file name after its first "."

} // namespace tesskit
