#pragma once
// An OpenGL 4.1 core, forward-compatible, debug context for drawing into
// framebuffer objects, made current with no window and no default
// framebuffer, from the first of these that serves:
//  1. EGL on Mesa's surfaceless platform (EGL_MESA_platform_surfaceless with
//     EGL_KHR_surfaceless_context);
//  2. GLX on $DISPLAY when that display has GLX;
//  3. GLX on a private Xvfb started for the purpose (glx_offscreen.h; in
//     the tessview program these come from the window's module).
// GLEW's entry points and flags that tesskit and tessview's batch and check
// paths use are loaded on the context (gl_entry_points.h); GLEW_VERSION_4_1
// decides.
// The destructor ends the context and any private X server, except an EGL
// context after keepUntilExit().

#include "tessview/platform/glx_offscreen.h"

#include <string>

namespace tessview {

class OffscreenContext {
public:
  OffscreenContext() = default;
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // Makes the context current. False, with error set, when no way works.
  bool create(std::string& error);

  // An EGL context is then left current for the process's end to take
  // (ending it costs milliseconds and frees nothing the end would not): for
  // a process that ends with _Exit. A GLX context and a private X server
  // are still ended by the destructor.
  void keepUntilExit() { keepEgl = true; }

private:
  bool createEgl();
  void endEgl(); // ends what createEgl made, if anything

  void* eglDisplay = nullptr;
  void* eglContext = nullptr;
  bool keepEgl = false;
  GlxOffscreen* glx = nullptr;
};

} // namespace tessview
