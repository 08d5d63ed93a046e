#include "tessview/platform/gl_entry_points.h"

#include "tessview/platform/batch_gl_names.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

namespace tessview {

bool loadBatchGlEntryPoints(GlProcLookup lookup) {
  bool all = true;
#define BATCH_LOAD(name)                                                                           \
  __glew##name = reinterpret_cast<decltype(__glew##name)>(lookup("gl" #name));                     \
  all = all && __glew##name;
  BATCH_GL_FUNCTIONS(BATCH_LOAD)
#undef BATCH_LOAD
  if (!all)
    return false;

  int major = 0, minor = 0;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
    return false;
  const int have = major * 10 + minor;
#define BATCH_VERSION(a, b) __GLEW_VERSION_##a##_##b = have >= a * 10 + b;
  BATCH_GL_VERSIONS(BATCH_VERSION)
#undef BATCH_VERSION

#define BATCH_CLEAR(name) __GLEW_##name = GL_FALSE;
  BATCH_GL_EXTENSIONS(BATCH_CLEAR)
#undef BATCH_CLEAR
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (!name || std::strncmp(name, "GL_", 3) != 0)
      continue;
#define BATCH_SET(ext)                                                                             \
  if (std::strcmp(name + 3, #ext) == 0)                                                            \
    __GLEW_##ext = GL_TRUE;
    BATCH_GL_EXTENSIONS(BATCH_SET)
#undef BATCH_SET
  }
  return true;
}

} // namespace tessview
