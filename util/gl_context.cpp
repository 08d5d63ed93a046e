/*
 * Asks GLX whether a GL context is current.
 */
#include "util/gl_context.h"

#include <GL/glx.h>

// Currency is per thread; a context current on another gives false.
bool hasCurrentGlContext() { return glXGetCurrentContext() != nullptr; }
