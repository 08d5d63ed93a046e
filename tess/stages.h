#pragma once
// The demo's five shader stages in load order: the file read from the working
// directory and the stage type. What else there is to know about a stage
// (its name in the failure line, its log line) is in the library's stage
// table, shader_stages.h.

#include <tesskit/shaders/shader_stages.h>

#include <GL/glew.h>

struct DemoStage {
  const char* fileName;
  GLenum type;
};

inline constexpr DemoStage kDemoStages[] = {
    {"3.vsh", GL_VERTEX_SHADER},       {"3.fsh", GL_FRAGMENT_SHADER},
    {"3.tcs", GL_TESS_CONTROL_SHADER}, {"3.tes", GL_TESS_EVALUATION_SHADER},
    {"3.gsh", GL_GEOMETRY_SHADER},
};

// Every demo stage has its row in the library's table (the failure line
// takes the stage's name from it).
// Compares types rather than table pointers, which a sanitizer build does
// not accept in a constant expression.
constexpr bool demoStagesAreKnown() {
  for (const DemoStage& stage : kDemoStages) {
    bool known = false;
    for (const tesskit::ShaderStage& row : tesskit::kShaderStages)
      known = known || row.type == stage.type;
    if (!known)
      return false;
  }
  return true;
}
static_assert(demoStagesAreKnown());
