// A triangle mesh read from a file: flat, PN triangles or Phong tessellation, lit.
#include "tessview/core/scenes.h"

#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

#include "tessview/core/scene_stage_parts.h"

namespace tessview {

namespace {

Scene build(const SceneBuildInput& input) { return meshScene(input.meshCorners); }

// The surface's evaluation stage; displaced: moved along its normal by the
// heightmap at the corners' interpolated uv, with the declarations that
// needs after the head.
std::string meshEvaluation(const SceneStageChoice& c) {
  const char* what = "flat triangles with interpolated normals.";
  std::string body = kGlsl_mesh_flat_evaluation;
  switch (c.surface) {
  case Surface::Pn:
    what = "the cubic PN triangle.";
    body = kGlsl_mesh_pn_evaluation;
    break;
  case Surface::Phong:
    what = "Phong tessellation.";
    body = fillGlsl(kGlsl_mesh_phong_evaluation,
                    {{"CORNER_FUNCTIONS", cornerFunctions("controlNormal")},
                     {"PHONG_PROJECTION", phongProjection(c.phongAlpha)}});
    break;
  case Surface::Flat:
    break;
  }
  const auto displacement = [&](const char* piece) {
    return c.displaced ? glslPiece(kGlsl_mesh_displacement, piece) : "";
  };
  return evaluationHead(c, what) + displacement("declarations") +
         fillGlsl(body, {{"DISPLACEMENT", displacement("displacement")}});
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
