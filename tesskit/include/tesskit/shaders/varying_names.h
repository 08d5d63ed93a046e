#pragma once
// Splitting of a transform-feedback varying list. Pure; needs no GL.

#include <string>
#include <vector>

namespace tesskit {

// At most this many names are kept; later ones are dropped.
constexpr size_t kMaxVaryingNames = 128;

// Splits at every run of spaces and commas: no empty names, leading and
// trailing separators ignored, order kept. The whole text is used, however
// long, so no name is ever cut short.
std::vector<std::string> splitVaryingNames(const std::string& list);

} // namespace tesskit
