#include "tessview/gl/program_layout.h"

namespace tessview {

namespace {

GLint programValue(GLuint program, GLenum name) {
  GLint value = 0;
  glGetProgramiv(program, name, &value);
  return value;
}

bool hasStage(GLuint program, GLenum type) {
  GLint count = 0;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
  if (count <= 0)
    return false;
  GLuint shaders[8] = {};
  GLsizei got = 0;
  glGetAttachedShaders(program, 8, &got, shaders);
  for (GLsizei i = 0; i < got; ++i) {
    GLint shaderType = 0;
    glGetShaderiv(shaders[i], GL_SHADER_TYPE, &shaderType);
    if (static_cast<GLenum>(shaderType) == type)
      return true;
  }
  return false;
}

} // namespace

ProgramLayout programLayout(GLuint program) {
  ProgramLayout layout;
  layout.hasControlStage = hasStage(program, GL_TESS_CONTROL_SHADER);
  layout.hasGeometryStage = hasStage(program, GL_GEOMETRY_SHADER);
  if (!hasStage(program, GL_TESS_EVALUATION_SHADER))
    return layout;
  layout.tessellates = true;
  switch (programValue(program, GL_TESS_GEN_MODE)) {
  case GL_QUADS:
    layout.settings.domain = Domain::Quads;
    break;
  case GL_ISOLINES:
    layout.settings.domain = Domain::Isolines;
    break;
  default:
    layout.settings.domain = Domain::Triangles;
    break;
  }
  switch (programValue(program, GL_TESS_GEN_SPACING)) {
  case GL_FRACTIONAL_EVEN:
    layout.settings.spacing = Spacing::FractionalEven;
    break;
  case GL_FRACTIONAL_ODD:
    layout.settings.spacing = Spacing::FractionalOdd;
    break;
  default:
    layout.settings.spacing = Spacing::Equal;
    break;
  }
  layout.clockwise = programValue(program, GL_TESS_GEN_VERTEX_ORDER) == GL_CW;
  layout.settings.pointMode = programValue(program, GL_TESS_GEN_POINT_MODE) == GL_TRUE;
  return layout;
}

} // namespace tessview
