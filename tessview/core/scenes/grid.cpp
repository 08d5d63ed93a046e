// n x n cells of the domain over the square, in one bright colour.
#include "tessview/core/scenes.h"

#include "tessview/core/scene_stage_parts.h"

namespace tessview {

namespace {

Scene build(const SceneBuildInput& input) { return gridScene(input.domain, input.grid); }

} // namespace

const SceneDescriptor kGridScene = {
    SceneKind::Grid,    "grid",  std::nullopt,    0,     false, 4,
    SceneInput::None,   nullptr, nullptr,         false, false, {0, 1, 2, 3},
    SceneHull::Corners, build,   flatSceneStages, true,
};

} // namespace tessview
