#pragma once
// The five shader stages, in one table: the GL stage type, the section
// keyword of a composite shader file, the stage's name in messages, and the
// line a ShaderProgram logs when it loads the stage. The rows are in the
// load order of a composite file, which is also the order in which
// ShaderProgram keeps and deletes its shaders. Constants only: no GL call and
// no context needed. The geometry stage needs OpenGL 3.2; the two
// tessellation stages need OpenGL 4.0 or GL_ARB_tessellation_shader.

#include <GL/glew.h>

namespace tesskit {

struct ShaderStage {
  GLenum type;
  const char* keyword; // "--<keyword>" opens its section in a composite file
  const char* name;    // as in "Error loading tess eval shader: ..."
  const char* logLine; // appended to the log by each load of the stage
};

// Positions in kShaderStages.
enum CompositeStage {
  kCompositeVertex,
  kCompositeFragment,
  kCompositeGeometry,
  kCompositeTessControl,
  kCompositeTessEval,
  kCompositeStageCount
};

inline constexpr ShaderStage kShaderStages[kCompositeStageCount] = {
    {GL_VERTEX_SHADER, "vertex", "vertex", "Loading vertex shader.\n"},
    {GL_FRAGMENT_SHADER, "fragment", "fragment", "Loading fragment shader.\n"},
    {GL_GEOMETRY_SHADER, "geometry", "geometry", "Loading geometry shader.\n"},
    {GL_TESS_CONTROL_SHADER, "tesscontrol", "tess control",
     "Loading tesselation control shader.\n"},
    {GL_TESS_EVALUATION_SHADER, "tesseval", "tess eval",
     "Loading tesselation evaluation shader.\n"},
};

// The row of a stage type; null for a type that is none of the five.
constexpr const ShaderStage* findShaderStage(GLenum type) {
  for (const ShaderStage& stage : kShaderStages)
    if (stage.type == type)
      return &stage;
  return nullptr;
}

} // namespace tesskit
