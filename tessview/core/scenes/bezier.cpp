// Bicubic Bezier patches read from a file, lit, with their control cage.
#include "tessview/core/scenes.h"

#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

#include "tessview/core/scene_stage_parts.h"

namespace tessview {

namespace {

Scene build(const SceneBuildInput& input) { return bezierScene(input.controlPoints); }

std::string bezierEvaluation(const SceneStageChoice& c) {
  return evaluationHead(c, "bicubic Bezier patches.") +
         fillGlsl(kGlsl_bezier_evaluation, {{"BEZIER_FUNCTIONS", kGlsl_bezier_functions}});
}

StageSources stages(const SceneStageChoice& c) { return litSceneStages(c, bezierEvaluation(c)); }

} // namespace

// The four corners run around the patch, not row by row: with 4 points a row, u + 4v gives 0, 3,
// 15 and 12 for (0,0), (3,0), (3,3) and (0,3). The trailing flags grid, marked and displaced keep
// their false defaults.
const SceneDescriptor kBezierScene = {
    SceneKind::Bezier,
    "bezier",
    Domain::Quads,
    16,
    true,
    4,
    SceneInput::BezierPatches,
    "--patches",
    "a Bezier patch file, see tessview's README",
    false,
    true,
    {0, 3, 15, 12},
    SceneHull::ControlNet,
    build,
    stages,
};

} // namespace tessview
