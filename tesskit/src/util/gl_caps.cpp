#include <tesskit/util/gl_caps.h>

namespace tesskit {

bool isGlslSupported() {
  return GLEW_ARB_shading_language_100 && GLEW_ARB_shader_objects && GLEW_ARB_vertex_shader &&
         GLEW_ARB_fragment_shader;
}

bool isGeometryShaderSupported() { return GLEW_EXT_geometry_shader4; }

bool isTessellationSupported() { return glewGetExtension("GL_ARB_tessellation_shader"); }

std::string glslVersion() {
  glGetError();
  const GLubyte* text = glGetString(GL_SHADING_LANGUAGE_VERSION);
  if (glGetError() != GL_NO_ERROR || !text)
    return "1.051";
  return reinterpret_cast<const char*>(text);
}

GLint queryLimit(GLenum limit) {
  GLint value = 0;
  glGetIntegerv(limit, &value);
  return value;
}

} // namespace tesskit
