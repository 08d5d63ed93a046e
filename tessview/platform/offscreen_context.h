#pragma once
// An OpenGL 4.1 core, forward-compatible, debug context for drawing into
// framebuffer objects, made current with no window and no default
// framebuffer, from the first of these that serves:
//  1. EGL on Mesa's surfaceless platform (EGL_MESA_platform_surfaceless with
//     EGL_KHR_surfaceless_context);
//  2. GLX on $DISPLAY when that display has GLX;
//  3. GLX on a private Xvfb started for the purpose.
// GLX needs GLX_ARB_create_context and GLX_ARB_create_context_profile: the
// context is current without a drawable, so nothing is shown on the display.
// GLEW is set up on the context: under EGL with only the entry points and
// flags tesskit and tessview's batch and check paths use
// (gl_entry_points.h), under GLX by glewInit; GLEW_VERSION_4_1 decides.
// The destructor ends the context and any private X server, except an EGL
// context after keepUntilExit().

#include "display_probe.h"
#include "private_x_server.h"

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
  bool createGlx(); // on x's display
  void endGlx();

  void* eglDisplay = nullptr;
  void* eglContext = nullptr;
  bool keepEgl = false;
  PrivateXServer xServer;
  DisplayProbe x; // the connection the GLX context is made on
  void* glxContext = nullptr;
};

} // namespace tessview
