#pragma once
// What a linked program's evaluation stage declares, as GL reports it:
// GL_TESS_GEN_MODE, GL_TESS_GEN_SPACING, GL_TESS_GEN_VERTEX_ORDER and
// GL_TESS_GEN_POINT_MODE (OpenGL 4.0 or GL_ARB_tessellation_shader), and
// which optional stages it has. Needs a current context.

#include "tessview/core/stage_layout.h"

#include <GL/glew.h>

namespace tessview {

ProgramLayout programLayout(GLuint program);

} // namespace tessview
