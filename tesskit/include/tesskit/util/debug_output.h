#pragma once
// GL debug output: driver messages written to a stream, one line each, with
// their source, type and severity named.
//
// The names and the line are pure (no GL context). enableDebugOutput and
// disableDebugOutput need a current context with GLEW initialised; they work
// with OpenGL 4.3 or GL_KHR_debug and do nothing without either. Messages
// arrive synchronously, on the thread that made the GL call that caused them.

#include <GL/glew.h>

#include <cstdio>
#include <string>

namespace tesskit {

// "API", "window system", "shader compiler", "third party", "application",
// "other"; "unknown" for any other value.
const char* debugSourceName(GLenum source);
// "error", "deprecated behavior", "undefined behavior", "portability",
// "performance", "marker", "push group", "pop group", "other"; "unknown".
const char* debugTypeName(GLenum type);
// "high", "medium", "low", "notification"; "unknown".
const char* debugSeverityName(GLenum severity);

// "GL debug (source API, type error, severity high, id 1280): <message>"
// without a newline. length is the message's byte count, or negative for a
// null-terminated message; trailing line breaks of the message are dropped.
std::string debugMessageLine(GLenum source, GLenum type, GLuint id, GLenum severity,
                             const char* message, GLsizei length);

// Enables GL_DEBUG_OUTPUT (synchronous) and installs a callback that writes
// each message's line and a newline to stream, which must stay open until
// disableDebugOutput or the end of the context. The driver's default
// selection of messages applies. False, with no GL call, without OpenGL 4.3
// or GL_KHR_debug.
bool enableDebugOutput(FILE* stream);
// Removes the callback and disables GL_DEBUG_OUTPUT; nothing without 4.3 or
// GL_KHR_debug.
void disableDebugOutput();

} // namespace tesskit
