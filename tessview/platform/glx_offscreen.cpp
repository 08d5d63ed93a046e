#include "tessview/platform/glx_offscreen.h"

#include "tessview/platform/display_probe.h"
#include "tessview/platform/extension_list.h"
#include "tessview/platform/private_x_server.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>

namespace tessview {

namespace {

// While one lives, X errors on display are ignored instead of ending the
// process through Xlib's default handler: a driver without OpenGL 4.1
// refuses the context with one. The calls made meanwhile report failure.
class XErrorsIgnored {
public:
  explicit XErrorsIgnored(Display* on) : display(on) {
    XSync(on, False);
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

// A context current on display, GLEW initialised; null when refused.
GLXContext createGlx(Display* display) {
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  auto createContext = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (!hasExtension(extensions, "GLX_ARB_create_context") ||
      !hasExtension(extensions, "GLX_ARB_create_context_profile") || !createContext)
    return nullptr;
  const int wanted[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
  if (!configs)
    return nullptr;
  const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                            4,
                            GLX_CONTEXT_MINOR_VERSION_ARB,
                            1,
                            GLX_CONTEXT_PROFILE_MASK_ARB,
                            GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                            GLX_CONTEXT_FLAGS_ARB,
                            GLX_CONTEXT_DEBUG_BIT_ARB | GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
                            None};
  GLXContext context = nullptr;
  bool current = false;
  {
    const XErrorsIgnored ignored(display);
    context = count > 0 ? createContext(display, configs[0], nullptr, True, attributes) : nullptr;
    // An OpenGL 3.0 or later context needs no drawable (GLX_ARB_create_context).
    current = context && glXMakeContextCurrent(display, None, None, context);
  }
  XFree(configs);
  if (current) {
    glewExperimental = GL_TRUE;
    glewInit();
    if (GLEW_VERSION_4_1)
      return context;
    glXMakeContextCurrent(display, None, None, nullptr);
  }
  if (context)
    glXDestroyContext(display, context);
  return nullptr;
}

} // namespace

struct GlxOffscreen {
  PrivateXServer xServer;
  DisplayProbe x; // the connection the context is made on
  GLXContext context = nullptr;
};

GlxOffscreen* startGlxOffscreen(std::string& error) {
  auto glx = new GlxOffscreen;
  std::string where = "the X display";
  if (!glx->x.open() || !glx->x.hasGlx()) {
    glx->x.close();
    if (!glx->xServer.start(30000, error)) {
      delete glx;
      return nullptr;
    }
    ::setenv("XAUTHORITY", glx->xServer.authority().c_str(), 1);
    if (!glx->x.open(glx->xServer.display().c_str()) || !glx->x.hasGlx()) {
      error = "cannot connect to the private X server " + glx->xServer.display();
      delete glx;
      return nullptr;
    }
    where = "a private X server";
  }
  glx->context = createGlx(glx->x.display());
  if (!glx->context) {
    error = "OpenGL 4.1 is not supported on " + where;
    delete glx;
    return nullptr;
  }
  return glx;
}

void endGlxOffscreen(GlxOffscreen* glx) {
  if (!glx)
    return;
  glXMakeContextCurrent(glx->x.display(), None, None, nullptr);
  glXDestroyContext(glx->x.display(), glx->context);
  glx->x.close();
  glx->xServer.stop();
  delete glx;
}

GlProc glxProc(const char* name) {
  return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

} // namespace tessview
