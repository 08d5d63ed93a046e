#include "tessview/platform/offscreen_context.h"

#include "tessview/platform/extension_list.h"
#include "tessview/platform/gl_entry_points.h"
#include "tessview/platform/glx_offscreen.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace tessview {

OffscreenContext::~OffscreenContext() {
  if (!keepEgl)
    endEgl();
  endGlxOffscreen(glx);
}

bool OffscreenContext::createEgl() {
  if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                    "EGL_MESA_platform_surfaceless"))
    return false;
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay)
    return false;
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY)
    return false;
  if (!eglInitialize(display, nullptr, nullptr))
    return false;
  eglDisplay = display;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!hasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API))
    return false;
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
      return false;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE,
                               EGL_TRUE,
                               EGL_CONTEXT_OPENGL_DEBUG,
                               EGL_TRUE,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT)
    return false;
  eglContext = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    return false;
  // Not glewInit: under EGL it looks up thousands of functions through GLX.
  return loadBatchGlEntryPoints(eglGetProcAddress) && GLEW_VERSION_4_1;
}

bool OffscreenContext::create(std::string& error) {
  if (createEgl())
    return true;
  endEgl();
  glx = startGlxOffscreen(error);
  if (!glx)
    return false;
  // The program's own GLEW names (glew_batch.cpp) are not the ones glewInit
  // filled in the window's module.
  if (!loadBatchGlEntryPoints(glxProc) || !GLEW_VERSION_4_1) {
    error = "OpenGL 4.1 is not supported through GLX";
    return false;
  }
  return true;
}

void OffscreenContext::endEgl() {
  if (!eglDisplay)
    return;
  eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (eglContext)
    eglDestroyContext(eglDisplay, eglContext);
  eglTerminate(eglDisplay);
  eglDisplay = eglContext = nullptr;
}

} // namespace tessview
