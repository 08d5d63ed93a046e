#pragma once
// Whole-file writes that never leave a half-written file behind.
//
// Needs no GL context; prints nothing.

#include <cstddef>

namespace tesskit {

// Writes size bytes to path so that the old content or the whole new content
// is there, never a part: the bytes go to a temporary file in the same folder
// (path plus a dot and six characters), which is flushed to the disk and then
// renamed over path. The new file gets mode 0644 less the umask, like any
// newly created file; nothing of the old file (mode, owner, links) is kept,
// and a symbolic link at path is replaced, not followed. A path naming an
// existing file that is not a regular file (a device, a pipe) is written
// directly, through any link; such a write can stop part-way.
// False when anything failed; then the old file is untouched and no
// temporary file is left.
bool writeFileAtomically(const char* path, const void* data, size_t size);

} // namespace tesskit
