// GLEW's names for the tessview program, defined here instead of taken from
// libGLEW: the function pointers and flags that tesskit and tessview's batch
// and check paths use (batch_gl_names.h), filled by loadBatchGlEntryPoints,
// and glewGetExtension, which tesskit's isTessellationSupported calls.
// libGLEW needs libGL, GLX and the X11 libraries, and their symbols are
// looked up at every start; batch mode uses none of them. The window's
// module links the real GLEW and keeps its own copies: the program exports
// none of these.
#include "tessview/platform/batch_gl_names.h"

#include <GL/glew.h>

#include <cstring>

#define BATCH_DEFINE_FUNCTION(name) decltype(__glew##name) __glew##name = nullptr;
BATCH_GL_FUNCTIONS(BATCH_DEFINE_FUNCTION)
#undef BATCH_DEFINE_FUNCTION

#define BATCH_DEFINE_EXTENSION(name) GLboolean __GLEW_##name = GL_FALSE;
BATCH_GL_EXTENSIONS(BATCH_DEFINE_EXTENSION)
#undef BATCH_DEFINE_EXTENSION

#define BATCH_DEFINE_VERSION(a, b) GLboolean __GLEW_VERSION_##a##_##b = GL_FALSE;
BATCH_GL_VERSIONS(BATCH_DEFINE_VERSION)
#undef BATCH_DEFINE_VERSION

// As GLEW 2.2 answers in a core profile: whether the context lists it.
GLboolean GLEWAPIENTRY glewGetExtension(const char* name) {
  if (!__glewGetStringi)
    return GL_FALSE;
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* listed = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (listed && std::strcmp(listed, name) == 0)
      return GL_TRUE;
  }
  return GL_FALSE;
}
