#pragma once
// tessview's own drawing passes, which show a picture's structure over what
// the stages drew: a shaded fill with the wireframe over it, vertex dots,
// colour by levels or by patch, the single patch's edges in colours of their
// own with their outer[i] labels and its u, v (w) arrows, the outline of
// isoline patches (whose last line, v = 1, GL leaves out), discarded
// patches crossed out, cracks in red and the level scale's legend.
//
// Passes over the tessellated surface draw it again with a second program:
// the drawn program's own vertex, control and evaluation stages (the last
// with two additions that pass gl_TessCoord and the patch's index on) and
// tessview's own geometry and fragment stages (overlay_shaders.h), which
// take the place of the stages' geometry and fragment stages. So they
// follow the user's stages as they tessellate, whatever those compute; the
// stages' own colours stay where no pass covers them. The passes over the
// scene's corners (outlines, crosses, cracks) draw the scene's own
// positions through mvp, straight between corners. The single patch's
// arrows and labels go where the program's own evaluation stage puts its
// corners and edges' middles, read from a coordinate capture of the patch
// (coordinate_capture.h), so that they follow a stage that weights its
// corners in another order; isolines, whose side v = 1 GL leaves out, and
// stages the capture cannot take keep the scene's corners.
// Text comes from TextOverlay (Dear ImGui's built-in font), set up only
// when a picture first shows text.
//
// Depth: over a fill of triangles, the passes over the surface are
// depth-tested on the triangles' own planes (pulled a little towards the eye
// by a polygon offset), so the fill hides what lies behind it; over a
// wireframe, which hides nothing, they are drawn in front of everything, as
// are the line passes and text. No pass writes depth.
//
// Draws the surface passes through the scene's renderer: the drawing's own
// when given to create() (shared, not owned, which must outlive the passes),
// or else a copy of its own. Owns its two programs, a line buffer and the
// per-patch colour buffer texture (unit 1), and the TextOverlay; create() and setStages() make
// them, the destructor frees them while a GL context is current; move-only. Needs OpenGL 4.1 with
// GLEW initialised and a complete framebuffer bound.

#include "tessview/core/color_scale.h"
#include "tessview/gl/coordinate_capture.h"
#include "tessview/core/overlay_geometry.h"
#include "tessview/core/overlay_shaders.h"
#include "tessview/gl/program_layout.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/stage_sources.h"
#include "tessview/gl/text_overlay.h"

#include <tesskit/shaders/shader_program.h>

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

namespace tessview {

// What tessview draws over (or, for the colours, in place of) the stages'
// picture: the patches' colour (the stages' own, each patch by its largest
// effective level (color_scale.h), or each patch its own).
struct OverlayChoice {
  bool fill = false; // the picture was drawn filled: shade its triangles, wireframe over
  bool dots = false;
  // The single patch's edge colours, labels and directions, and the
  // isolines' outline and dots.
  bool marks = true;
  ColorMode color = ColorMode::Shade;
};

class OverlayPasses {
public:
  OverlayPasses() = default;
  ~OverlayPasses();
  OverlayPasses(OverlayPasses&& other) noexcept;
  OverlayPasses& operator=(OverlayPasses&& other) noexcept;
  OverlayPasses(const OverlayPasses&) = delete;
  OverlayPasses& operator=(const OverlayPasses&) = delete;

  // Uploads the scene and builds the line program. False with error (one
  // line) when the line program does not build.
  bool create(const Scene& scene, std::string& error);
  // The same over the scene as shared already uploaded (it is not uploaded
  // again); the surface passes draw in shared's parts.
  bool create(const Scene& scene, SceneRenderer& shared, std::string& error);

  // The parts the surface passes draw in (draw_parts.h), those of the
  // stages' picture; none: one draw.
  void setParts(const std::vector<DrawPart>& parts);

  // The stages the scene is drawn with and their linked program's layout
  // (SceneDrawing::layout()): builds the program of the surface passes.
  // False with error (one line, or the build's report) when the stages have
  // no evaluation stage, it does not take the additions, or the program
  // does not build; the surface passes then draw nothing and the others
  // still do.
  bool setStages(const std::vector<StageSource>& stages, const ProgramLayout& layout,
                 std::string& error);

  // Every pass that the choice, the layout and the scene call for, over the
  // picture in the bound framebuffer as SceneDrawing::draw left it (with the
  // same state and fill; the heightmap still bound on unit 0), in this
  // order: colour by levels or patches; for a fill of triangles the shade
  // and the wireframe; the isolines' outlines; on the single patch its
  // edges and arrows; dots (always for isolines); the single patch's edge
  // labels; under colour by levels the discarded patches crossed and the
  // legend, under colour by patches in the subdiv scene the kinds' legend;
  // the cracks.
  // levels: each patch's, as captured (Prediction::levels), one a patch;
  // otherwise (empty) every patch takes the state's set levels. maxLevel:
  // GL_MAX_TESS_GEN_LEVEL.
  // False with error as drawColored's (the other passes are still drawn).
  bool draw(const FrameState& state, const OverlayChoice& choice,
            const std::vector<PatchLevels>& levels, int maxLevel,
            const std::vector<CrackEdge>& cracks, std::string& error);

  // The passes one by one.
  // The surface in per-patch colours (in the subdiv scene by patches, each
  // patch its kind's), filled (or for lines and points as
  // wide lines and dots). False with error when the colours cannot go to GL
  // (more patches than GL_MAX_TEXTURE_BUFFER_SIZE).
  bool drawColored(const FrameState& state, ColorMode color, bool fill,
                   const std::vector<PatchLevels>& levels, int maxLevel, std::string& error);
  // Each triangle's brightness, multiplied into a fill.
  void drawShade(const FrameState& state);
  // The tessellated primitives' edges in kWireOverFill, over a fill.
  void drawWire(const FrameState& state);
  // A dot in kDotColor at every tessellated vertex; overFill: the picture
  // is a fill (see Depth above).
  void drawDots(const FrameState& state, bool overFill);
  // The tessellated edges that lie on an outer edge, in kEdgeColors.
  void drawOuterEdges(const FrameState& state, bool overFill);
  // Patch 0's u, v (w) arrows with their letters, and its edges' outer[i]
  // labels beside their middles, outside the patch, in the edges' colours,
  // kept right of state.sceneLeft (the layout's domain; nothing where the
  // scene's patches have another number of corners).
  void drawDirections(const FrameState& state);
  void drawEdgeLabels(const FrameState& state);
  // Every patch's outline in kOutlineColor.
  void drawOutlines(const FrameState& state);
  // The patches GL discards (by colorByLevels), crossed in kDiscardedColor.
  void drawDiscarded(const FrameState& state, const std::vector<PatchLevels>& levels, int maxLevel);
  void drawCracks(const FrameState& state, const std::vector<CrackEdge>& cracks);
  // A legend under its title, top right: the level scale's ("largest
  // level", levelLegend) or the subdiv scene's kinds ("patch kind",
  // subdivLegend).
  void drawLegend(const FrameState& state, const std::string& title,
                  const std::vector<LegendEntry>& entries);
  // Line segments in the scene's space, `width` pixels wide.
  void drawSegments(const FrameState& state, const std::vector<Segment>& segments,
                    const Color& color, float width);

  // The text drawer, set up on the first text (for its log).
  const TextOverlay& text() const { return textOverlay; }

private:
  void release();
  void drawSurface(const FrameState& state, OverlayShape shape, OverlayColoring coloring,
                   const Color& color, float width, bool overFill);
  std::vector<PatchLevels> levelsOf(const FrameState& state,
                                    const std::vector<PatchLevels>& levels) const;
  // The surface program's primitives have edges (not point mode); are
  // triangles (not isolines either).
  bool makesLines() const;
  bool makesTriangles() const;
  bool patchCornersMatchLayout() const;
  // Colour by patches shows the subdiv scene's kinds (its table is whole).
  bool byKind() const;
  // Patch 0's corners (overlay_geometry.h's order) and its outer edges'
  // middles, in pixels (z 0), as the class comment says; false when one lies
  // at or behind the eye.
  bool patchMarks(const FrameState& state, std::vector<tesskit::Vector3>& corners,
                  std::vector<tesskit::Vector3>& middles);

  Scene scene;
  ProgramLayout layout;
  std::unique_ptr<SceneRenderer> ownRenderer;      // when none is shared
  SceneRenderer* renderer = nullptr;               // ownRenderer's or the shared one
  std::unique_ptr<tesskit::ShaderProgram> surface; // the surface passes' program
  std::unique_ptr<tesskit::ShaderProgram> lines;   // the line program
  CoordinateCapture marksCapture;                  // where the stages put patch 0's marks
  std::vector<CapturedVertex> marked;              // its last capture, of markedState
  FrameState markedState;
  bool marksCaptured = false;
  GLuint lineArray = 0;
  GLuint lineBuffer = 0;
  GLuint colorBuffer = 0;  // per-patch RGBA8
  GLuint colorTexture = 0; // its buffer texture
  // What the colour buffer holds, to upload only on a change.
  ColorMode colored = ColorMode::Shade;
  std::vector<PatchLevels> coloredLevels;
  int coloredMaxLevel = 0;
  TextOverlay textOverlay;
};

} // namespace tessview
