#include <tesskit/util/gl_context.h>

#include <GL/glx.h>

namespace tesskit {

bool hasCurrentGlContext() { return glXGetCurrentContext() != nullptr; }

} // namespace tesskit
