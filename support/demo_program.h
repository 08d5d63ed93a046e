#pragma once
// The demo's program and patch, for tests on the real GL context.

#include <tesskit/shaders/shader_program.h>

// Loads the demo's five stage files in the demo's order.
bool loadDemoStages(tesskit::ShaderProgram& program);

// Uploads vertices (x, y, z each) as the bound program's "position"
// attribute, draws them as one patch inside a GL_PRIMITIVES_GENERATED query
// and returns the count. The program must be bound with its uniforms set.
GLuint countPatchPrimitives(tesskit::ShaderProgram& program, const float* xyz, GLsizei vertices);

// Draws the demo's patch once with the given levels and identity matrices and
// returns the primitives the pipeline generated (one triangle out of the
// geometry stage for each tessellated triangle).
GLuint countPatchTriangles(tesskit::ShaderProgram& program, int inner, int outer);
