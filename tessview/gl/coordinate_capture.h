#pragma once
// The coordinate capture: the driver's gl_TessCoord of every distinct vertex
// of every patch, with the patch (numbered from gl_VertexID,
// capture_stages.h) and the gl_Position the
// program's own evaluation stage wrote, for the comparison of
// coordinate_check.h.
//
// Its program is built once for each program drawn: the program's vertex
// stage and control stage (if any) numbered, and its evaluation stage
// wrapped as coordinate_stages.h describes (point mode, one record a
// vertex, with its patch's levels); a geometry or fragment stage of the
// program is left out. It is drawn over the renderer's patches with
// rasterization off, the records captured by transform feedback.
//
// Owns its program and the feedback buffer, deleted on destruction while a
// GL context is current; move-only. Needs OpenGL 4.0 (tessellation, and
// transform feedback of an evaluation stage's outputs) with GLEW
// initialised.

#include "tessview/core/coordinate_check.h"
#include "tessview/gl/program_layout.h"
#include "tessview/core/rules.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/stage_sources.h"

#include <tesskit/shaders/shader_program.h>

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

namespace tessview {

class CoordinateCapture {
public:
  CoordinateCapture() = default;
  ~CoordinateCapture();
  CoordinateCapture(CoordinateCapture&& other) noexcept;
  CoordinateCapture& operator=(CoordinateCapture&& other) noexcept;
  CoordinateCapture(const CoordinateCapture&) = delete;
  CoordinateCapture& operator=(const CoordinateCapture&) = delete;

  // Builds the capture program from the stages of the program drawn. False,
  // with report set, when its evaluation stage cannot be wrapped or the
  // capture program does not build (buildProgram's report: the compiler's
  // messages at the stage file's own lines).
  bool build(const std::vector<StageSource>& stages, std::string& report);
  bool built() const { return program != nullptr; }

  // What the capture program declares (the program's layout, in point
  // mode).
  const ProgramLayout& layout() const { return captureLayout; }

  // Draws the renderer's patches with the capture program, once, in the
  // renderer's parts (those of the picture, the same first and count): every
  // distinct vertex in the order GL wrote it, and levels[p] the levels patch
  // p's evaluation stage received (as GL received them, before clamping and
  // rounding), or patch -1 for a patch that left no vertex (GL discarded
  // it). sizeHint: the records to make room for (a bound from the picture's
  // count, say); when GL makes more, the buffer grows to fit and the draw
  // runs once more. Patches the parts leave out have no vertex and patch
  // -1. False, with error set, when the capture is not built or a record
  // names no patch drawn.
  bool capture(SceneRenderer& renderer, const FrameState& state, long long sizeHint,
               std::vector<CapturedVertex>& vertices, std::vector<PatchLevels>& levels,
               std::string& error);

private:
  std::unique_ptr<tesskit::ShaderProgram> program;
  ProgramLayout captureLayout;
  GLuint buffer = 0;
  long long capacity = 0; // records the buffer holds
};

} // namespace tessview
