#include "tessview/gl/scene_overlays.h"

namespace tessview {

bool SceneOverlays::create(const Scene& scene, SceneRenderer& shared, std::string& error) {
  return passes.create(scene, shared, error);
}

void SceneOverlays::setStages(const std::vector<StageSource>& from,
                              const ProgramLayout& programLayout) {
  stages = from;
  layout = programLayout;
  built = false;
}

void SceneOverlays::setView(bool withDots, ColorMode mode, const std::vector<Crack>& cracks,
                            int maxLevel) {
  shown = true;
  dots = withDots;
  color = mode;
  maxLevel_ = maxLevel;
  crackEdges.clear();
  // Each side where the program's stages put it: between the scene corners
  // at its ends, or else along its vertices.
  for (const Crack& crack : cracks)
    for (size_t i = 0; i < crack.sides.size(); ++i) {
      const CrackSide& side = crack.sides[i];
      CrackEdge edge{side.patch, side.corners[0], side.corners[1], {}};
      if ((side.corners[0] < 0 || side.corners[1] < 0) && i < crack.paths.size())
        edge.path = crack.paths[i];
      crackEdges.push_back(edge);
    }
}

void SceneOverlays::draw(const FrameState& state, bool fill,
                         const std::vector<PatchLevels>& levels) {
  if (!shown)
    return;
  std::string ignored;
  if (!built) {
    // Without the surface passes (a stage they cannot take) the others still
    // draw; nothing to report.
    passes.setStages(stages, layout, ignored);
    built = true;
  }
  OverlayChoice choice;
  choice.fill = fill;
  choice.marks = true;
  choice.dots = dots;
  choice.color = color;
  passes.draw(state, choice, levels, maxLevel_, crackEdges, ignored);
}

} // namespace tessview
