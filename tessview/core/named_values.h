#pragma once
// Looking up one of an enumeration's values by its name, for the parsers of
// the command line and of sweep axes.

#include <string>

namespace tessview {

// The value among values whose name(value) is text. False, with accepted set
// to every name, comma-separated, when none is.
template <typename Enum, int Count>
bool findByName(const std::string& text, const Enum (&values)[Count], const char* (*name)(Enum),
                Enum& out, std::string& accepted) {
  accepted.clear();
  for (Enum value : values) {
    if (text == name(value)) {
      out = value;
      return true;
    }
    accepted += (accepted.empty() ? "" : ", ") + std::string(name(value));
  }
  return false;
}

} // namespace tessview
