#pragma once
// The offscreen context's way through X, for when EGL serves none: an
// OpenGL 4.1 core, forward-compatible, debug context made current with no
// drawable (GLX_ARB_create_context and GLX_ARB_create_context_profile), on
// $DISPLAY when that display has GLX, else on a private Xvfb started for the
// purpose. GLEW is initialised on it. Nothing is shown on the display.
//
// Two builds of these functions: glx_offscreen.cpp links GLX and X11 (the
// window's module and the tests); glx_on_demand.cpp, in the tessview
// program, takes them from the window's module at the first call, so that a
// batch run on EGL loads neither GLX nor X11.

#include "tessview/platform/gl_entry_points.h"

#include <string>

namespace tessview {

struct GlxOffscreen;

// The context, current. Null, with error set, when no way works.
GlxOffscreen* startGlxOffscreen(std::string& error);
// Ends the context and any private X server; null does nothing.
void endGlxOffscreen(GlxOffscreen* context);
// glXGetProcAddressARB, for loadBatchGlEntryPoints.
GlProc glxProc(const char* name);

} // namespace tessview
