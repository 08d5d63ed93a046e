#include "offscreen_context.h"

#include "gl_entry_points.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>

namespace tessview {

namespace {

bool hasWord(const char* list, const char* word) {
  if (!list)
    return false;
  const size_t n = std::strlen(word);
  for (const char* p = std::strstr(list, word); p; p = std::strstr(p + 1, word))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
      return true;
  return false;
}

// While one lives, X errors on display are ignored instead of ending the
// process through Xlib's default handler: a driver without OpenGL 4.1
// refuses the context with one. The calls made meanwhile report failure.
class XErrorsIgnored {
public:
  explicit XErrorsIgnored(Display* display) : display(display) {
    XSync(display, False);
    previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XErrorsIgnored() {
    XSync(display, False); // the errors of the calls made meanwhile arrive now
    XSetErrorHandler(previous);
  }
  XErrorsIgnored(const XErrorsIgnored&) = delete;
  XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

private:
  Display* display;
  XErrorHandler previous;
};

} // namespace

OffscreenContext::~OffscreenContext() {
  if (!keepEgl)
    endEgl();
  endGlx();
  xServer.stop();
}

bool OffscreenContext::createEgl() {
  if (!hasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
    return false;
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay)
    return false;
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY)
    return false;
  if (!eglInitialize(display, nullptr, nullptr))
    return false;
  eglDisplay = display;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!hasWord(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API))
    return false;
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!hasWord(extensions, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
      return false;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                               EGL_CONTEXT_MINOR_VERSION, 1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE,
                               EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE,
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

bool OffscreenContext::createGlx() {
  Display* display = x.display();
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  auto createContext = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (!hasWord(extensions, "GLX_ARB_create_context") ||
      !hasWord(extensions, "GLX_ARB_create_context_profile") || !createContext)
    return false;
  const int wanted[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
  if (!configs)
    return false;
  const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4,
                            GLX_CONTEXT_MINOR_VERSION_ARB, 1,
                            GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                            GLX_CONTEXT_FLAGS_ARB,
                            GLX_CONTEXT_DEBUG_BIT_ARB | GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
                            None};
  bool current = false;
  {
    const XErrorsIgnored ignored(display);
    GLXContext context =
        count > 0 ? createContext(display, configs[0], nullptr, True, attributes) : nullptr;
    glxContext = context;
    // An OpenGL 3.0 or later context needs no drawable (GLX_ARB_create_context).
    current = context && glXMakeContextCurrent(display, None, None, context);
  }
  XFree(configs);
  if (!current)
    return false;
  glewExperimental = GL_TRUE;
  glewInit();
  return GLEW_VERSION_4_1;
}

bool OffscreenContext::create(std::string& error) {
  if (createEgl())
    return true;
  endEgl();
  std::string where = "the X display";
  if (!x.open() || !x.hasGlx()) {
    x.close();
    if (!xServer.start(30000, error))
      return false;
    ::setenv("XAUTHORITY", xServer.authority().c_str(), 1);
    if (!x.open(xServer.display().c_str()) || !x.hasGlx()) {
      error = "cannot connect to the private X server " + xServer.display();
      return false;
    }
    where = "a private X server";
  }
  if (!createGlx()) {
    error = "OpenGL 4.1 is not supported on " + where;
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

void OffscreenContext::endGlx() {
  if (glxContext) {
    glXMakeContextCurrent(x.display(), None, None, nullptr);
    glXDestroyContext(x.display(), static_cast<GLXContext>(glxContext));
    glxContext = nullptr;
  }
  x.close();
}

} // namespace tessview
