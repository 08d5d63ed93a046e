#pragma once
// Every stage text tessview makes: each scene's built-in stages for every
// choice that reaches them, and its own passes (the cage, the captures, the
// overlays) with the user stages they wrap, on GL and on Vulkan. The golden
// texts and the glslangValidator test walk the same list.
#include "tessview/core/scene_shaders.h"
#include "tessview/core/builtin_shaders.h"

#include "tessview/core/capture_stages.h"
#include "tessview/core/coordinate_stages.h"
#include "tessview/core/overlay_shaders.h"
#include "tessview/core/vulkan_capture_stages.h"
#include "tessview/core/vulkan_stage_text.h"

#include "tessview/core/scenes.h"

#include <functional>
#include <string>
#include <vector>

namespace stage_variants {

using namespace tessview;

// A stage's name in its list, its file extension (vert, tesc, tese, geom or
// frag) and its text.
using StageVisitor =
    std::function<void(const std::string& key, const char* extension, const std::string& text)>;
// A wrapping that refused its stage: its name and the error.
using FailureVisitor = std::function<void(const std::string& key, const std::string& error)>;

inline std::string choiceKey(const SceneStageChoice& c) {
  return std::string(levelRuleName(c.lod)) + (c.cull ? " cull " : " ") + surfaceName(c.surface) +
         " " + domainName(c.settings.domain) + " " + spacingName(c.settings.spacing) +
         (c.settings.pointMode ? " points" : "");
}

// Each stage of every choice of the scene, as "key extension"; displaced:
// the mesh's choices with a heightmap.
inline void forEachSceneStage(SceneKind scene, const StageVisitor& visit, bool displaced = false) {
  const SceneDescriptor& d = sceneDescriptor(scene);
  for (LevelRule rule :
       {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen, LevelRule::Centre})
    for (bool cull : {false, true})
      for (Surface surface : {Surface::Flat, Surface::Pn, Surface::Phong})
        for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines})
          for (Spacing spacing : {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd})
            for (bool points : {false, true}) {
              // Only the choices that reach the stages: a fixed domain takes
              // no other, and only the mesh has surfaces.
              if ((d.fixedDomain && domain != *d.fixedDomain) ||
                  (surface != Surface::Flat && scene != SceneKind::Mesh))
                continue;
              SceneStageChoice c;
              c.scene = scene;
              c.settings.domain = domain;
              c.settings.spacing = spacing;
              c.settings.pointMode = points;
              c.lod = rule;
              c.cull = cull;
              c.surface = surface;
              c.displaced = displaced;
              const StageSources s = sceneSources(c);
              const std::pair<const char*, const std::string*> stages[] = {{"vert", &s.vertex},
                                                                           {"tesc", &s.control},
                                                                           {"tese", &s.evaluation},
                                                                           {"frag", &s.fragment}};
              for (const auto& stage : stages)
                visit(choiceKey(c) + " " + stage.first, stage.first, *stage.second);
            }
}

// The passes' stages that wrap no user stage.
inline void forEachFixedPassStage(const StageVisitor& visit) {
  const StageSources cage = cageSources();
  visit("cage vert", "vert", cage.vertex);
  visit("cage frag", "frag", cage.fragment);
  visit("level capture tese", "tese", levelCaptureEvaluationStage());
  visit("level capture geom", "geom", levelCaptureGeometryStage());
  visit("overlay frag", "frag", overlayFragmentStage());
  visit("overlay line vert", "vert", overlayLineVertexStage());
  visit("overlay line geom", "geom", overlayLineGeometryStage());
}

// The passes' stages around the user stages s of the domain, named after
// `name`: the overlays, the coordinate and level captures, the numbered stages.
inline void forEachWrappedStage(const StageSources& s, Domain domain, const std::string& name,
                                const StageVisitor& visit, const FailureVisitor& failed) {
  std::string text, error;
  for (bool points : {false, true})
    visit("overlay geom " + name + (points ? " points" : ""), "geom",
          overlayGeometryStage(domain, points));
  for (bool control : {false, true}) {
    const std::string with = control ? " with control" : "";
    if (overlayEvaluationStage(s.evaluation, control, text, error))
      visit("overlay tese " + name + with, "tese", text);
    else
      failed("overlay tese " + name + with, error);
    if (coordinateCaptureEvaluationStage(s.evaluation, control, text, error))
      visit("coordinate capture tese " + name + with, "tese", text);
    else
      failed("coordinate capture tese " + name + with, error);
  }
  if (levelCaptureControlStage(s.control, text, error))
    visit("level capture tesc " + name, "tesc", text);
  else
    failed("level capture tesc " + name, error);
  if (numberedVertexStage(s.vertex, text, error))
    visit("numbered vert " + name, "vert", text);
  if (numberedControlStage(s.control, text, error))
    visit("numbered tesc " + name, "tesc", text);
}

// The user stages the passes are wrapped around besides the built-in ones:
// each scene's own at its defaults, and the mesh's curved surfaces with a
// level rule and culling.
inline std::vector<SceneStageChoice> userChoices() {
  std::vector<SceneStageChoice> users;
  for (const SceneDescriptor& d : sceneTable()) {
    SceneStageChoice c;
    c.scene = d.kind;
    if (d.fixedDomain)
      c.settings.domain = *d.fixedDomain;
    users.push_back(c);
  }
  for (Surface surface : {Surface::Pn, Surface::Phong}) {
    SceneStageChoice c;
    c.scene = SceneKind::Mesh;
    c.surface = surface;
    c.lod = LevelRule::Distance;
    c.cull = true;
    users.push_back(c);
  }
  return users;
}

inline std::string userName(const SceneStageChoice& c) {
  return std::string(sceneDescriptor(c.scene).name) + " " + choiceKey(c);
}

inline Domain userDomain(const SceneStageChoice& c) {
  return sceneDomain(sceneDescriptor(c.scene), c.settings.domain);
}

// The stages s in the Vulkan form of the input contract.
inline StageSources vulkanForm(const StageSources& s) {
  const std::vector<StageSource> v =
      vulkanFormOfStages({{tesskit::kCompositeVertex, "", 1, s.vertex},
                          {tesskit::kCompositeTessControl, "", 1, s.control},
                          {tesskit::kCompositeTessEval, "", 1, s.evaluation},
                          {tesskit::kCompositeFragment, "", 1, s.fragment}});
  return {v[0].text, v[1].text, v[2].text, v[3].text};
}

// The Vulkan captures' stages that wrap no user stage.
inline void forEachFixedVulkanPassStage(const StageVisitor& visit) {
  visit("vulkan level capture tese", "tese", vulkanLevelEvaluationStage());
}

// The Vulkan captures around the Vulkan-form user stages s, named after
// `name`: the numbered stages, with and without the level capture, and the
// coordinate capture.
inline void forEachVulkanWrappedStage(const StageSources& s, const std::string& name,
                                      const StageVisitor& visit, const FailureVisitor& failed) {
  std::string text, error;
  if (vulkanNumberedVertexStage(s.vertex, text, error))
    visit("vulkan numbered vert " + name, "vert", text);
  else
    failed("vulkan numbered vert " + name, error);
  for (bool levels : {false, true}) {
    const std::string key = "vulkan numbered tesc " + name + (levels ? " with levels" : "");
    if (vulkanNumberedControlStage(s.control, levels, text, error))
      visit(key, "tesc", text);
    else
      failed(key, error);
  }
  if (vulkanCoordinateEvaluationStage(s.evaluation, text, error))
    visit("vulkan coordinate capture tese " + name, "tese", text);
  else
    failed("vulkan coordinate capture tese " + name, error);
}

} // namespace stage_variants
