#pragma once
// A scene on the driver: its patches, heightmap and control cage uploaded,
// drawn with a program, counted, and the count predicted from the program's
// own layout and each patch's levels.
//
// Prediction (see rules.h): GL's counting rules applied to every patch's
// levels as GL received them, with the domain, spacing and point mode the
// linked program declares (programLayout), summed. The levels are the set
// ones for every patch where that is known on the CPU (the built-in stages
// with the fixed rule and no culling, or a program without a control stage,
// which takes the patch default levels); otherwise the level capture
// (capture_stages.h) records them on the driver, one record a patch, with
// the program's own vertex and control stages. A capture is made once for
// each program and frame state, and its program once for each program.
//
// Parts (draw_parts.h): on Mesa's drivers, where one draw of many patches
// loses some or grows slow, the picture, tessview's passes and the vertex
// capture are drawn in the same parts, chosen from every patch's levels
// before the picture (the set levels, or the level capture). Stages that
// read gl_PrimitiveID, which a part starts again, are drawn in one draw, as
// an application would draw them.
//
// With a geometry stage GL_PRIMITIVES_GENERATED counts what that stage
// emits, so the count compared is GL_GEOMETRY_SHADER_INVOCATIONS (from
// ARB_pipeline_statistics_query) instead, and countedBy says so.
//
// Owns the scene's upload (scene_upload.h: vertices, heightmap, cage), which
// the picture, the captures and tessview's passes (overlay_passes.h) all draw
// from, the draw's queries (draw_queries.h), the captures (scene_captures.h)
// and tessview's passes with their view (scene_overlays.h); needs
// a current OpenGL 4.1 context with GLEW initialised, and a complete
// framebuffer bound for every draw (the capture included).

#include "tessview/core/capture_stages.h"
#include "tessview/core/cracks.h"
#include "tessview/core/culling.h"
#include "tessview/gl/draw_queries.h"
#include "tessview/gl/program_layout.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_captures.h"
#include "tessview/gl/scene_overlays.h"
#include "tessview/gl/scene_upload.h"
#include "tessview/core/stage_sources.h"

#include <tesskit/shaders/shader_program.h>

#include <memory>
#include <string>
#include <vector>

namespace tessview {

struct Prediction {
  long long primitives = 0;
  bool captured = false;           // the levels came from the level capture
  std::vector<PatchLevels> levels; // every patch's; empty when they are the set levels
  std::string error;               // why the levels could not be captured (then none predicted)
};

struct CapturedFrame {
  long long predicted = 0;              // the rules' count for the levels below
  std::vector<PatchLevels> levels;      // every patch's, in patch order
  std::vector<CapturedVertex> vertices; // in the order GL wrote them
};

class SceneDrawing {
public:
  SceneDrawing() = default;
  SceneDrawing(const SceneDrawing&) = delete;
  SceneDrawing& operator=(const SceneDrawing&) = delete;

  // Uploads the scene; the terrain's heightmap (width x height values 0..1,
  // rows top first) goes to texture unit 0. False with error (one line) when
  // the driver refuses the heightmap.
  bool create(const Scene& scene, int mapWidth, int mapHeight, const std::vector<float>& map,
              std::string& error);

  // The program to draw with, and the stages it was built from; levelsFixed:
  // the stages are the built-in ones of a rule that takes the set levels.
  void setProgram(tesskit::ShaderProgram* program, const std::vector<StageSource>& stages,
                  bool levelsFixed);
  const ProgramLayout& layout() const { return programLayout_; }
  GLuint programId() const { return program ? program->getProgramId() : 0; }

  // How the picture is drawn beside fill: dots, the colour by levels or by
  // patch, and the cracks to mark in red (those a check found); maxLevel is
  // the driver's GL_MAX_TESS_GEN_LEVEL, for the colour by levels. Until it
  // is called, draw() draws the stages' picture alone, without tessview's
  // passes.
  void setView(bool dots, ColorMode color, const std::vector<Crack>& cracks, int maxLevel);

  // Draws into the bound framebuffer (cleared first), then, once setView
  // was called, tessview's own passes (overlay_passes.h: the fill's shading
  // with the wireframe over it, dots, the single patch's edge colours,
  // labels and directions, the isolines' outline, the colour by levels or by
  // patch, cracks in red), and the cage when asked (bezier scenes). stats:
  // also the pipeline statistics and the time of the stages' draw. Draws
  // in the parts above (and for them may first capture the levels).
  DrawCounts draw(const FrameState& state, bool fill, bool cage, bool stats);

  // --api both's facing picture (api_compare.h): the stages drawn again in
  // the parts of the last picture, with kFacingFragmentStage in place of
  // their fragment stage, into the bound framebuffer (cleared first),
  // without tessview's passes. False with error set when that program does
  // not build.
  bool drawFacing(const FrameState& state, bool fill, std::string& error);

  // The count the rules predict for the state (cached while it is the same).
  const Prediction& predict(const FrameState& state, int maxLevel);

  int patchCount() const { return upload.renderer().patchCount(); }
  const Scene& scene() const { return scene_; }
  // The scene's shared edges (findSharedPatchEdges), found at the first call
  // after create() and kept until the next.
  const std::vector<SharedPatchEdge>& sharedEdges();

  // Where the stages read gl_PrimitiveID and one draw holds more patches than
  // one of Mesa's batches, which numbers them from 0 again: the patches a
  // batch (floor(4096 / P)); otherwise 0.
  int primitiveIdRestartsEvery() const;

  // What the inspectors need, from one capture in the parts of the last
  // picture, which must have been drawn with the same state (coordinate_capture.h):
  // every distinct tessellated vertex of every patch (its patch, its
  // tessellation coordinate and its position after the program's own
  // evaluation stage), every patch's levels as GL received them, and the
  // count the rules predict from those levels, which predict() then keeps
  // while the state stays the same. A patch GL discarded leaves no vertex:
  // its levels are the set ones where the levels are fixed, or else come
  // from the level capture, a second draw made only when a patch was
  // discarded. drawnPrimitives: the picture's count for the state, which
  // bounds the vertices (no more than a primitive's vertices each). The
  // capture programs are built once a program. False with error set when
  // one cannot be built or run.
  bool captureForCheck(const FrameState& state, int maxLevel, long long drawnPrimitives,
                       CapturedFrame& frame, std::string& error);
  // The surfaces the program's own stages evaluate for the patches given
  // (increasing numbers), with GL's levels set to one moderate level
  // (surface_capture.h), for the cull inspector: only those patches are
  // drawn, apart from stages that read gl_PrimitiveID, drawn from patch 0
  // in one draw as the picture is. False with error set when the capture
  // cannot be built or run.
  bool evaluateSurfaces(const FrameState& state, const std::vector<int>& patches, int maxLevel,
                        std::vector<EvaluatedSurface>& surfaces, std::string& error);
  // The layout the vertex capture tessellates with (the program's, in point
  // mode).
  const TessSettings& vertexLayout() const { return captures.coordinates().layout().settings; }

private:
  // The parts to draw the state in, and whether one draw would lose
  // patches; empty: one draw.
  std::vector<DrawPart> partsFor(const FrameState& state, bool& aliases);

  Scene scene_;
  std::vector<SharedPatchEdge> sharedEdges_;
  bool sharedEdgesFound = false;
  SceneUpload upload;
  DrawQueries queries;
  bool batches = false;          // the driver is Mesa's, which batches patches
  bool readsPrimitiveId = false; // the stages read gl_PrimitiveID
  int driverMaxLevel = 64;       // GL_MAX_TESS_GEN_LEVEL
  tesskit::ShaderProgram* program = nullptr;
  std::vector<StageSource> stages_; // the program's
  bool levelsFixed = true;
  ProgramLayout programLayout_;
  SceneCaptures captures;
  SceneOverlays overlays;
  // The last prediction and what it was made for.
  Prediction last;
  bool lastValid = false;
  FrameState lastState;
  int lastMaxLevel = 0;
};

} // namespace tessview
