#pragma once
// The surface capture: for some patches, the primitives the program's own
// vertex, control and evaluation stages make of them with GL's levels set to
// kSurfaceCaptureLevel (surface_stages.h), in clip space, so that the cull
// inspector (culling.h) sees where a discarded patch's surface would be.
//
// Its program is built once for each program drawn, from the program's
// stages wrapped as surface_stages.h describes (a geometry or fragment stage
// of the program is left out). It draws only the patches asked for, in
// parts of consecutive patches (draw_parts.h), with rasterization off, the
// records captured by transform feedback.
//
// Owns its program and the feedback buffer, deleted on destruction while a
// GL context is current; move-only. Needs OpenGL 4.0 (tessellation, and
// transform feedback of an evaluation stage's outputs) with GLEW
// initialised.

#include "tessview/core/culling.h"
#include "tessview/gl/program_layout.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/stage_sources.h"

#include <tesskit/shaders/shader_program.h>

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

namespace tessview {

class SurfaceCapture {
public:
  SurfaceCapture() = default;
  ~SurfaceCapture();
  SurfaceCapture(SurfaceCapture&& other) noexcept;
  SurfaceCapture& operator=(SurfaceCapture&& other) noexcept;
  SurfaceCapture(const SurfaceCapture&) = delete;
  SurfaceCapture& operator=(const SurfaceCapture&) = delete;

  // Builds the capture program from the stages of the program drawn, which
  // must have a control stage. False, with report set, when a stage cannot
  // be wrapped or the program does not build (buildProgram's report).
  bool build(const std::vector<StageSource>& stages, std::string& report);
  bool built() const { return program != nullptr; }

  // Draws the patches (increasing numbers, each under the renderer's
  // patchCount) and gives each one's surface, in the same order. oneDraw:
  // draw patches 0 to the last one asked for in a single draw, for stages
  // that read gl_PrimitiveID (a draw of some patches would number them
  // from 0 again). verticesPerPatch: the scene's, for the parts. False,
  // with error set, when the capture is not built, GL wrote fewer
  // primitives than it made, or a record names no patch of the scene.
  bool capture(SceneRenderer& renderer, const FrameState& state, const std::vector<int>& patches,
               bool oneDraw, int verticesPerPatch, int maxLevel,
               std::vector<EvaluatedSurface>& surfaces, std::string& error);

private:
  std::unique_ptr<tesskit::ShaderProgram> program;
  ProgramLayout captureLayout;
  GLuint buffer = 0;
};

} // namespace tessview
