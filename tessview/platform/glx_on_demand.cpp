// The GLX offscreen context for the tessview program: the functions are the
// window module's (window_module.cpp), loaded at the first call, so that a
// batch run on EGL loads neither GLX nor the X11 libraries.
#include "tessview/platform/glx_offscreen.h"

#include "tessview/platform/module_loader.h"

namespace tessview {

namespace {

struct GlxEntries {
  GlxOffscreen* (*start)(std::string&) = nullptr;
  void (*end)(GlxOffscreen*) = nullptr;
  GlProc (*proc)(const char*) = nullptr;
  std::string error;
};

template <typename F>
void take(F& function, const char* entry, std::string& error) {
  if (error.empty())
    function = reinterpret_cast<F>(moduleEntry(TESSVIEW_WINDOW_MODULE, entry, "the window", error));
}

const GlxEntries& entries() {
  static const GlxEntries loaded = [] {
    GlxEntries e;
    take(e.start, "tessview_glx_start", e.error);
    take(e.end, "tessview_glx_end", e.error);
    take(e.proc, "tessview_glx_proc", e.error);
    return e;
  }();
  return loaded;
}

} // namespace

GlxOffscreen* startGlxOffscreen(std::string& error) {
  if (!entries().error.empty()) {
    error = entries().error;
    return nullptr;
  }
  return entries().start(error);
}

void endGlxOffscreen(GlxOffscreen* context) {
  if (context)
    entries().end(context);
}

GlProc glxProc(const char* name) { return entries().proc(name); }

} // namespace tessview
