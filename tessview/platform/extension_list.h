#pragma once
// Extension lists as EGL and GLX give them: names separated by spaces.

namespace tessview {

// Whether word is one of list's names (a null list has none).
bool hasExtension(const char* list, const char* word);

} // namespace tessview
