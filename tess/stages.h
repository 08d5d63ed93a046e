#pragma once
// The demo's five shader stages in load order: the file read from the working
// directory, the stage type, and the line printed when the stage fails.

#include <GL/glew.h>

struct DemoStage {
  const char* fileName;
  GLenum type;
  const char* failure;
};

inline constexpr DemoStage kDemoStages[] = {
    {"3.vsh", GL_VERTEX_SHADER, "Error loading vertex shader: %s\n"},
    {"3.fsh", GL_FRAGMENT_SHADER, "Error loading fragment shader: %s\n"},
    {"3.tcs", GL_TESS_CONTROL_SHADER, "Error loading tess control shader: %s\n"},
    {"3.tes", GL_TESS_EVALUATION_SHADER, "Error loading tess eval shader: %s\n"},
    {"3.gsh", GL_GEOMETRY_SHADER, "Error loading geometry shader: %s\n"},
};
