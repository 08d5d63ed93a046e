#pragma once
// tessview's parts that come as modules loaded on demand (the mesh reader,
// the window): an entry of a module, found beside the running program or in
// its installed place relative to it (TESSVIEW_MODULE_DIR_FROM_BIN, from
// bin/ to lib/tessview/); never from the current folder or a path the
// environment gives. No GL.

#include <string>

namespace tessview {

// The address of entry in module (a file name such as "tessview-mesh.so").
// Null, with error set, when it cannot be had; what names the module in the
// error ("the mesh reader").
void* moduleEntry(const char* module, const char* entry, const char* what, std::string& error);

} // namespace tessview
