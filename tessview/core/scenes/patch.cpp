// The single patch of the domain over the square, in one bright colour.
#include "tessview/core/scenes.h"

#include "tessview/core/scene_stage_parts.h"

namespace tessview {

namespace {

Scene build(const SceneBuildInput& input) { return patchScene(input.domain); }

} // namespace

const SceneDescriptor kPatchScene = {
    SceneKind::Patch,   "patch", std::nullopt,    0,     false, 4,
    SceneInput::None,   nullptr, nullptr,         false, false, {0, 1, 2, 3},
    SceneHull::Corners, build,   flatSceneStages, false, true,
};

} // namespace tessview
