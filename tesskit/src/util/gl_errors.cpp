#include <tesskit/util/gl_errors.h>

#include <cstdio>

namespace tesskit {

namespace {

struct CodeName {
  GLenum code;
  const char* text;
};

const char* const kUnknown = "UNKNOWN ERROR";

const CodeName kErrorNames[] = {
    {GL_NO_ERROR, nullptr},
    {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
    {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION"},
};

const CodeName kFramebufferNames[] = {
    {GL_FRAMEBUFFER_COMPLETE, nullptr},
    {GL_FRAMEBUFFER_UNDEFINED, "GL_FRAMEBUFFER_UNDEFINED"},
    {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
    {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
    {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
    {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
    {GL_FRAMEBUFFER_UNSUPPORTED, "GL_FRAMEBUFFER_UNSUPPORTED"},
    {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
    {GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS, "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS"},
};

template <size_t N>
const char* lookup(const CodeName (&table)[N], GLenum code) {
  for (const CodeName& entry : table)
    if (entry.code == code)
      return entry.text;
  return kUnknown;
}

} // namespace

const char* glErrorCodeName(GLenum code) { return lookup(kErrorNames, code); }

const char* glErrorName() { return glErrorCodeName(glGetError()); }

const char* framebufferStatusText(GLenum status) { return lookup(kFramebufferNames, status); }

const char* framebufferStatusName() {
  return framebufferStatusText(glCheckFramebufferStatus(GL_FRAMEBUFFER));
}

void reportGlError(const char* where) {
  if (const char* name = glErrorName())
    std::printf("%s - OpenGL error: %s\n", where, name);
}

} // namespace tesskit
