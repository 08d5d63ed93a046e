// hasCurrentGlContext on real contexts: the library links neither GLX nor
// EGL, yet sees a freeglut (GLX) context and an EGL surfaceless one. This
// program links both libraries, so each "false" below is a real answer
// from GLX and from EGL, not a missing library.
#include <tesskit/util/gl_context.h>

#include "gl_context.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
// After gtest: the X headers define None and Bool.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>

using tesskit::hasCurrentGlContext;

namespace {

bool isLoaded(const char* library) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

// An OpenGL 4.1 core context on Mesa's surfaceless platform: no window, no
// X server.
struct SurfacelessContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;

  SurfacelessContext() {
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
      return;
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) ||
        !eglBindAPI(EGL_OPENGL_API))
      return;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
      return;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        4,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        1,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  }
  ~SurfacelessContext() {
    if (display == EGL_NO_DISPLAY)
      return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT)
      eglDestroyContext(display, context);
    eglTerminate(display);
  }
  bool makeCurrent() {
    return context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  }
};

} // namespace

// Declared first: gtest runs one process's tests in this order, and no
// context may have been made current before this one.
TEST(CurrentGlContext, FalseWhenNoneIsCurrent) {
  ASSERT_TRUE(isLoaded("libGLX.so.0"));
  ASSERT_TRUE(isLoaded("libEGL.so.1"));
  ASSERT_EQ(glXGetCurrentContext(), nullptr);
  ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_FALSE(hasCurrentGlContext());
}

TEST(CurrentGlContext, TrueWhileAnEglSurfacelessContextIsCurrent) {
  SurfacelessContext egl;
  ASSERT_TRUE(egl.makeCurrent()) << "EGL error 0x" << std::hex << eglGetError();
  ASSERT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_TRUE(hasCurrentGlContext());
  ASSERT_TRUE(eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  EXPECT_FALSE(hasCurrentGlContext());
}

TEST(CurrentGlContext, TrueWhileTheFreeglutContextIsCurrent) {
  ensureGlContext();
  ASSERT_NE(glXGetCurrentContext(), nullptr);
  ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_TRUE(hasCurrentGlContext());
}
