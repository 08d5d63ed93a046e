#include "tessview/core/builtin_shaders.h"

#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

namespace tessview {

namespace {

const char* const kVertex = kGlsl_builtin_vertex;

const char* const kFragment = kGlsl_builtin_fragment;

std::string controlSource(Domain domain) {
  return fillGlsl(kGlsl_builtin_control, {{"VERTICES", std::to_string(patchVertexCount(domain))}});
}

// Triangles weigh the corners by the barycentric coordinate; the square's
// corners (0,0), (1,0), (1,1), (0,1) are mixed along u, then along v.
std::string evaluationSource(const TessSettings& settings) {
  const char* domain = settings.domain == Domain::Triangles ? "triangles" : "quads";
  return fillGlsl(glslPiece(kGlsl_builtin_evaluation, "stage"),
                  {{"LAYOUT", evaluationLayout(settings.domain, settings)},
                   {"INTERPOLATION", glslPiece(kGlsl_builtin_evaluation, domain)}});
}

} // namespace

std::string evaluationLayout(Domain domain, const TessSettings& settings) {
  return fillGlsl(glslPiece(kGlsl_builtin_evaluation, "layout"),
                  {{"DOMAIN", domainLayout(domain)},
                   {"SPACING", spacingLayout(settings.spacing)},
                   {"POINT_MODE", settings.pointMode ? ", point_mode" : ""}});
}

StageSources builtinSources(const TessSettings& settings) {
  return {kVertex, controlSource(settings.domain), evaluationSource(settings), kFragment};
}

} // namespace tessview
