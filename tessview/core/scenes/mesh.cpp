// A triangle mesh read from a file: flat, PN triangles or Phong tessellation, lit.
#include "scenes.h"

#include "embedded_glsl.h"

#include "scene_stage_parts.h"

namespace tessview {

namespace {

Scene build(const SceneBuildInput& input) { return meshScene(input.meshCorners); }

// The surface's stage displaced along its normal by the heightmap at the
// corners' interpolated uv: its declarations after the head, its lines just
// before the point is placed.
std::string displaced(std::string stage) {
  const std::string head = "uniform mat3 normalMatrix;\n";
  const std::string place = "  gl_Position = mvp * vec4(p, 1.0);\n";
  stage.insert(stage.find(head) + head.size(), R"(uniform float heightScale;
uniform sampler2D heightmap;
in vec2 controlUv[];

// The displacement at uv, in scene units along the normal.
float heightAt(vec2 uv) {
  return textureLod(heightmap, uv, 0.0).r * heightScale;
}
)");
  stage.insert(stage.find(place),
               R"(  // Moved along the unit normal by the heightmap at the interpolated uv.
  vec2 uv = t.x * controlUv[0] + t.y * controlUv[1] + t.z * controlUv[2];
  p += normalize(n) * heightAt(uv);
)");
  return stage;
}

std::string surfaceEvaluation(const SceneStageChoice& c) {
  switch (c.surface) {
  case Surface::Pn:
    return evaluationHead(c, "the cubic PN triangle.") + kGlsl_mesh_pn_evaluation;
  case Surface::Phong:
    return evaluationHead(c, "Phong tessellation.") + "in vec3 controlNormal[];\n" +
           "out vec3 viewNormal;\n" + cornerFunctions("controlNormal") + R"(
const float phongAlpha = )" +
           glslFloat(c.phongAlpha) +
           R"(;

// Point q projected onto the tangent plane of corner i.
vec3 project(vec3 q, int i) { return q - dot(q - P(i), N(i)) * N(i); }

void main() {
  // Corner i weighs t[i].
  vec3 t = gl_TessCoord;
  vec3 p = t.x * P(0) + t.y * P(1) + t.z * P(2);
  // The flat point projected onto each corner's tangent plane, the
  // projections weighed as the corners are, then blended with the flat point.
  vec3 projected = t.x * project(p, 0) + t.y * project(p, 1) + t.z * project(p, 2);
  p = mix(p, projected, phongAlpha);
  vec3 n = t.x * N(0) + t.y * N(1) + t.z * N(2);
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
)";
  case Surface::Flat:
    break;
  }
  return evaluationHead(c, "flat triangles with interpolated normals.") +
         kGlsl_mesh_flat_evaluation;
}

std::string meshEvaluation(const SceneStageChoice& c) {
  return c.displaced ? displaced(surfaceEvaluation(c)) : surfaceEvaluation(c);
}

StageSources stages(const SceneStageChoice& c) { return litSceneStages(c, meshEvaluation(c)); }

} // namespace

const SceneDescriptor kMeshScene = {
    SceneKind::Mesh,
    "mesh",
    Domain::Triangles,
    0,
    true,
    4,
    SceneInput::Mesh,
    "--mesh",
    "a mesh file such as OBJ, PLY, STL or OFF",
    true,
    false,
    {0, 1, 2, 0},
    SceneHull::Corners,
    build,
    stages,
    false,
    false,
    true,
};

} // namespace tessview
