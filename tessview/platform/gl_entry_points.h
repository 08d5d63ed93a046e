#pragma once
// GLEW's entry points and flags for batch mode, loaded in place of
// glewInit. Under EGL glewInit looks up every GL function it knows (some
// thousands of glXGetProcAddress calls, about 4 ms on Mesa) and then fails
// for want of a GLX display; batch mode calls some eighty. This sets GLEW's
// pointer of each GL function that tesskit and tessview's batch and check
// paths call, through the given lookup (eglGetProcAddress), and GLEW's flags
// that they read: GLEW_VERSION_1_1 to GLEW_VERSION_4_6 from GL_VERSION, and
// the extension flags (GLEW_KHR_debug, GLEW_ARB_tessellation_shader, ...)
// from the context's list, true when it lists the extension. After it, the
// library's and tessview's GL calls work as after glewInit; glewGetExtension,
// glewIsSupported and the functions no one here calls stay unloaded.
//
// The test tessview_gl_loading_tests reads the GLEW names that the batch
// path's object files use and checks each one after this loading, so a new
// GL call that is missing here fails there. Needs a current GL context of
// OpenGL 3.0 or later (glGetStringi).

namespace tessview {

using GlProc = void (*)();
using GlProcLookup = GlProc (*)(const char* name);

// False when a function cannot be found (then some stay null).
bool loadBatchGlEntryPoints(GlProcLookup lookup);

} // namespace tessview
