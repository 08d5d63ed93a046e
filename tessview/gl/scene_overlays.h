#pragma once
// tessview's passes over a scene's picture (overlay_passes.h) and the view
// they are drawn for: the dots, the colour by levels or by patch, and the
// cracks to mark. The passes are built for the program's stages at their
// first draw, so a picture of the stages alone never pays for them; until
// setView is called nothing is drawn.
//
// Owns the OverlayPasses, which draw through the scene's shared renderer;
// needs a current OpenGL 4.1 context with GLEW initialised and a complete
// framebuffer bound for every draw. Copying is disabled.

#include "tessview/core/cracks.h"
#include "tessview/gl/overlay_passes.h"

#include <string>
#include <vector>

namespace tessview {

class SceneOverlays {
public:
  SceneOverlays() = default;
  SceneOverlays(const SceneOverlays&) = delete;
  SceneOverlays& operator=(const SceneOverlays&) = delete;

  // The passes over the scene as shared holds it (overlay_passes.h). False
  // with error (one line) when the line program does not build.
  bool create(const Scene& scene, SceneRenderer& shared, std::string& error);
  // The program's stages and layout, for the passes built at the next draw.
  void setStages(const std::vector<StageSource>& stages, const ProgramLayout& layout);

  // How the picture is drawn beside fill: dots, the colour by levels or by
  // patch, and the cracks to mark in red; maxLevel is the driver's
  // GL_MAX_TESS_GEN_LEVEL, for the colour by levels.
  void setView(bool dots, ColorMode color, const std::vector<Crack>& cracks, int maxLevel);
  // The passes draw the patches' levels given to draw (the colour by levels).
  bool wantsLevels() const { return shown && color == ColorMode::Levels; }
  int maxLevel() const { return maxLevel_; }

  // Over the stages' picture, once setView was called: a fill is shaded
  // triangle by triangle with the wireframe over it, the single patch gets
  // its edge colours, labels and directions and isolines their outline and
  // dots, and dots, colours and cracks come as asked for.
  void draw(const FrameState& state, bool fill, const std::vector<PatchLevels>& levels);

private:
  OverlayPasses passes;
  std::vector<StageSource> stages;
  ProgramLayout layout;
  bool built = false; // for the stages set
  bool shown = false; // setView was called
  bool dots = false;
  ColorMode color = ColorMode::Shade;
  std::vector<CrackEdge> crackEdges;
  int maxLevel_ = 64;
};

} // namespace tessview
