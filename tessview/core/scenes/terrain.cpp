// A grid of quads raised by a heightmap, lit.
#include "tessview/core/scenes.h"

#include "embedded_glsl.h"

#include "tessview/core/scene_stage_parts.h"

namespace tessview {

namespace {

Scene build(const SceneBuildInput& input) { return terrainScene(input.grid); }

std::string terrainEvaluation(const SceneStageChoice& c) {
  return evaluationHead(c, "the flat grid raised by the heightmap.") + kGlsl_terrain_evaluation;
}

StageSources stages(const SceneStageChoice& c) { return litSceneStages(c, terrainEvaluation(c)); }

} // namespace

// The 0 leaves the patch size to patchVertexCount for quads, through scenePatchVertices. The
// closing true sets grid, with 8 as the default. marked and displaced stay false: the raising by
// the heightmap is in this scene's own evaluation stage.
const SceneDescriptor kTerrainScene = {
    SceneKind::Terrain,
    "terrain",
    Domain::Quads,
    0,
    true,
    8,
    SceneInput::Heightmap,
    "--heightmap",
    "a heightmap picture (PNG)",
    false,
    false,
    {0, 1, 2, 3},
    SceneHull::RaisedCorners,
    build,
    stages,
    true,
};

} // namespace tessview
