// The window as a module of its own, which the tessview program loads only
// to open the window (window_on_demand.cpp), with freeglut, GLEW, GLX and
// the X11 libraries: batch mode, --check and sweeps load none of them. It
// also serves the offscreen context's way through X (glx_offscreen.h) to a
// batch run that finds no EGL.
#include "tessview/platform/glx_offscreen.h"
#include "tessview/modes/modes.h"

#define TESSVIEW_ENTRY extern "C" __attribute__((visibility("default")))

TESSVIEW_ENTRY int tessview_run_window(const tessview::Options& options) {
  return tessview::runInteractive(options);
}

TESSVIEW_ENTRY tessview::GlxOffscreen* tessview_glx_start(std::string& error) {
  return tessview::startGlxOffscreen(error);
}

TESSVIEW_ENTRY void tessview_glx_end(tessview::GlxOffscreen* context) {
  tessview::endGlxOffscreen(context);
}

TESSVIEW_ENTRY tessview::GlProc tessview_glx_proc(const char* name) {
  return tessview::glxProc(name);
}
