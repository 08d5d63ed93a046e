#include <tesskit/util/debug_output.h>

#include <cstring>

namespace tesskit {

namespace {

struct EnumName {
  GLenum value;
  const char* name;
};

const EnumName kSources[] = {
    {GL_DEBUG_SOURCE_API, "API"},
    {GL_DEBUG_SOURCE_WINDOW_SYSTEM, "window system"},
    {GL_DEBUG_SOURCE_SHADER_COMPILER, "shader compiler"},
    {GL_DEBUG_SOURCE_THIRD_PARTY, "third party"},
    {GL_DEBUG_SOURCE_APPLICATION, "application"},
    {GL_DEBUG_SOURCE_OTHER, "other"},
};

const EnumName kTypes[] = {
    {GL_DEBUG_TYPE_ERROR, "error"},
    {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "deprecated behavior"},
    {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "undefined behavior"},
    {GL_DEBUG_TYPE_PORTABILITY, "portability"},
    {GL_DEBUG_TYPE_PERFORMANCE, "performance"},
    {GL_DEBUG_TYPE_MARKER, "marker"},
    {GL_DEBUG_TYPE_PUSH_GROUP, "push group"},
    {GL_DEBUG_TYPE_POP_GROUP, "pop group"},
    {GL_DEBUG_TYPE_OTHER, "other"},
};

const EnumName kSeverities[] = {
    {GL_DEBUG_SEVERITY_HIGH, "high"},
    {GL_DEBUG_SEVERITY_MEDIUM, "medium"},
    {GL_DEBUG_SEVERITY_LOW, "low"},
    {GL_DEBUG_SEVERITY_NOTIFICATION, "notification"},
};

template <size_t N>
const char* lookup(const EnumName (&table)[N], GLenum value) {
  for (const EnumName& entry : table)
    if (entry.value == value)
      return entry.name;
  return "unknown";
}

bool debugOutputAvailable() { return GLEW_VERSION_4_3 || GLEW_KHR_debug; }

void GLAPIENTRY writeMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                             const GLchar* message, const void* stream) {
  const std::string line = debugMessageLine(source, type, id, severity, message, length);
  std::fprintf(static_cast<FILE*>(const_cast<void*>(stream)), "%s\n", line.c_str());
}

} // namespace

const char* debugSourceName(GLenum source) { return lookup(kSources, source); }
const char* debugTypeName(GLenum type) { return lookup(kTypes, type); }
const char* debugSeverityName(GLenum severity) { return lookup(kSeverities, severity); }

std::string debugMessageLine(GLenum source, GLenum type, GLuint id, GLenum severity,
                             const char* message, GLsizei length) {
  std::string text;
  if (message)
    text.assign(message, length < 0 ? std::strlen(message) : static_cast<size_t>(length));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return std::string("GL debug (source ") + debugSourceName(source) + ", type " +
         debugTypeName(type) + ", severity " + debugSeverityName(severity) + ", id " +
         std::to_string(id) + "): " + text;
}

bool enableDebugOutput(FILE* stream) {
  if (!debugOutputAvailable())
    return false;
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(writeMessage, stream);
  return true;
}

void disableDebugOutput() {
  if (!debugOutputAvailable())
    return;
  glDebugMessageCallback(nullptr, nullptr);
  glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDisable(GL_DEBUG_OUTPUT);
}

} // namespace tesskit
