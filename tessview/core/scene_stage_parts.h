#pragma once
// The pieces each scene's built-in stages are made of (scene_shaders.cpp),
// for the scenes' own files under scenes/. Pure, as scene_shaders.h.

#include "tessview/core/scene_shaders.h"

#include <string>

namespace tessview {

// The shortest decimal text that reads back as the same float, always with a
// point or an exponent, as GLSL needs for a float literal.
std::string glslFloat(float value);

// The control stage of the choice: the patch passed through, its levels by
// the choice's rule, and culling when asked for.
std::string controlStage(const SceneStageChoice& choice);

// An evaluation stage's first lines: version, what it does, its layout and
// the mvp and normalMatrix uniforms.
std::string evaluationHead(const SceneStageChoice& choice, const char* what);

// P(i) and N(i): corner i's position and unit normal, from the named normals.
std::string cornerFunctions(const char* normals);

// phongAlpha and project(q, i), q projected onto corner i's tangent plane
// (after cornerFunctions).
std::string phongProjection(float alpha);

// The patch and grid's stages: today's single-patch program, with the
// choice's control stage when it computes levels or culls.
StageSources flatSceneStages(const SceneStageChoice& choice);

// A lit scene's stages around its own evaluation stage.
StageSources litSceneStages(const SceneStageChoice& choice, std::string evaluation);

} // namespace tessview
