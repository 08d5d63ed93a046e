#pragma once
// GLSL 4.10 core sources of the explorer's own program for given settings.
// Pure; needs no GL context. User stages receive the same inputs:
// - vertex attribute `in vec3 position;` (the patch corners: a triangle, or
//   the square's corners in the order (0,0), (1,0), (1,1), (0,1));
// - `uniform vec2 tessInner;` (the two inner levels), `uniform vec4
//   tessOuter;` (the four outer levels), `uniform mat4 mvp;` (sent row-major
//   with transpose GL_TRUE).
// The control stage has `layout(vertices = N)` (N = patchVertexCount), passes
// the positions through and writes gl_TessLevelInner/Outer from the
// uniforms. The evaluation stage declares the domain, spacing, ccw order and
// point mode, interpolates (barycentric for triangles, bilinear for quads and
// isolines) and applies mvp. There is no geometry stage, so
// GL_PRIMITIVES_GENERATED counts what the tessellator produced. The fragment
// stage writes one bright colour to `out vec4 color;`.

#include "tessview/core/tess_settings.h"

#include <string>

namespace tessview {

struct StageSources {
  std::string vertex, control, evaluation, fragment;
};

StageSources builtinSources(const TessSettings& settings);

// An evaluation stage's layout line for the domain and the settings'
// spacing and point mode, counter-clockwise.
std::string evaluationLayout(Domain domain, const TessSettings& settings);

} // namespace tessview
