#include <tesskit/util/gl_context.h>

#include <dlfcn.h>

namespace tesskit {

namespace {

// The window-system libraries that can make a context current, and the query
// each offers. Both queries take no argument and return a pointer.
struct CurrentContextQuery {
  const char* library;
  const char* function;
};
const CurrentContextQuery kQueries[] = {
    {"libGLX.so.0", "glXGetCurrentContext"}, // GLVND
    {"libGL.so.1", "glXGetCurrentContext"},  // a GL library with GLX inside
    {"libEGL.so.1", "eglGetCurrentContext"},
};

// Asks one library, only if the process has loaded it already (RTLD_NOLOAD
// never loads it; the handle is released again at once).
bool reportsCurrentContext(const CurrentContextQuery& query) {
  void* library = dlopen(query.library, RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr)
    return false;
  bool current = false;
  if (void* symbol = dlsym(library, query.function))
    current = reinterpret_cast<void* (*)()>(symbol)() != nullptr;
  dlclose(library);
  return current;
}

} // namespace

bool hasCurrentGlContext() {
  for (const CurrentContextQuery& query : kQueries)
    if (reportsCurrentContext(query))
      return true;
  return false;
}

} // namespace tesskit
