#include "builtin_shaders.h"

#include "embedded_glsl.h"

namespace tessview {

namespace {

const char* const kVertex = kGlsl_builtin_vertex;

const char* const kFragment = kGlsl_builtin_fragment;

std::string controlSource(Domain domain) {
  return "#version 410 core\n"
         "layout(vertices = " +
         std::to_string(patchVertexCount(domain)) +
         ") out;\n"
         "uniform vec2 tessInner;\n"
         "uniform vec4 tessOuter;\n"
         "void main() {\n"
         "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
         "  if (gl_InvocationID == 0) {\n"
         "    gl_TessLevelInner[0] = tessInner.x;\n"
         "    gl_TessLevelInner[1] = tessInner.y;\n"
         "    gl_TessLevelOuter[0] = tessOuter.x;\n"
         "    gl_TessLevelOuter[1] = tessOuter.y;\n"
         "    gl_TessLevelOuter[2] = tessOuter.z;\n"
         "    gl_TessLevelOuter[3] = tessOuter.w;\n"
         "  }\n"
         "}\n";
}

// Triangles weigh the corners by the barycentric coordinate; the square's
// corners (0,0), (1,0), (1,1), (0,1) are mixed along u, then along v.
std::string evaluationSource(const TessSettings& settings) {
  const char* interpolation =
      settings.domain == Domain::Triangles
          ? "  vec4 p = gl_TessCoord.x * gl_in[0].gl_Position +\n"
            "           gl_TessCoord.y * gl_in[1].gl_Position +\n"
            "           gl_TessCoord.z * gl_in[2].gl_Position;\n"
          : "  vec4 bottom = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);\n"
            "  vec4 top = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);\n"
            "  vec4 p = mix(bottom, top, gl_TessCoord.y);\n";
  return std::string("#version 410 core\n"
                     "layout(") +
         domainLayout(settings.domain) + ", " + spacingLayout(settings.spacing) + ", ccw" +
         (settings.pointMode ? ", point_mode" : "") +
         ") in;\n"
         "uniform mat4 mvp;\n"
         "void main() {\n" +
         interpolation +
         "  gl_Position = mvp * p;\n"
         "}\n";
}

} // namespace

StageSources builtinSources(const TessSettings& settings) {
  return {kVertex, controlSource(settings.domain), evaluationSource(settings), kFragment};
}

} // namespace tessview
