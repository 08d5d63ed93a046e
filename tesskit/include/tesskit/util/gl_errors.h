#pragma once
// GL error and framebuffer-status names.
//
// The texts are fixed static strings, shared by every caller (the
// ShaderProgram error check writes the same names into its log). Null means
// "nothing to report". All but the *Text lookups need a current GL context.

#include <GL/glew.h>

namespace tesskit {

// Name of a GL error code: null for GL_NO_ERROR, "UNKNOWN ERROR" for any code
// without its own entry (GL_STACK_OVERFLOW and GL_STACK_UNDERFLOW included).
const char* glErrorCodeName(GLenum code);

// Takes one error flag off the context with glGetError and names it.
const char* glErrorName();

// Names the status of the framebuffer bound for drawing; null when complete,
// "UNKNOWN ERROR" for unlisted values (0 included).
const char* framebufferStatusText(GLenum status);
const char* framebufferStatusName();

// Prints "<where> - OpenGL error: <name>" to standard output when one error
// flag was pending; prints nothing otherwise. Takes one flag per call.
void reportGlError(const char* where);

} // namespace tesskit
