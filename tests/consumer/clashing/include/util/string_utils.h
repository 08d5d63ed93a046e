#pragma once
// The consumer's own string helpers: a global trim() that is not tesskit's.

#include <string>

inline std::string trim(const std::string& s) { return "[" + s + "]"; }
