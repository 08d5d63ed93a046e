#pragma once
// --sweep: every picture of the axes' product (core's sweep.h) drawn in one
// process and one GL context (with --api vulkan, on one Vulkan device:
// vulkan_batch.h), written into --render-dir under its name, and with
// --contact-sheet all of them in one PNG, each with its settings under it.
// Needs OpenGL 4.1, on Vulkan too for the sheet's labels (GL's text overlay).

#include "tessview/core/options.h"

namespace tessview {

// Prints "FILE: primitives: N, predicted: M" for each picture (and with
// --stats or --check their lines, each after "FILE: "), then
// "SHEET: contact sheet, C x R pictures" when one is asked. The built-in
// stages are built once for each spacing and domain, the user's once; the
// scene is uploaded once a domain. Returns 0; 3 when --check found anything
// in any picture; 2, with nothing written, for a size beyond the driver's, a
// --shaders folder without the stages or a scene file that cannot be used;
// 1 when the folder or a file cannot be written (the sweep stops there,
// leaving no partial file) or a program does not build.
int runSweep(const Options& options);

} // namespace tessview
