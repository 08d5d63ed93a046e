#pragma once
// The captures a drawn program may need, each built from its stages at its
// first use and kept until the program changes: the level capture
// (capture_stages.h: every patch's levels, with the program's own vertex and
// control stages), the vertex capture (coordinate_capture.h: every
// tessellated vertex, with the program's own evaluation stage) and the
// surface capture (surface_capture.h: some patches' surfaces at a fixed
// level, for the cull inspector). A capture that does not build is tried
// once a program, and its reason kept.
//
// Owns the capture programs; needs a current OpenGL 4.1 context with GLEW
// initialised. Copying is disabled.

#include "tessview/gl/coordinate_capture.h"
#include "tessview/core/stage_sources.h"
#include "tessview/gl/surface_capture.h"

#include <tesskit/shaders/shader_program.h>

#include <memory>
#include <string>
#include <vector>

namespace tessview {

class SceneCaptures {
public:
  SceneCaptures() = default;
  SceneCaptures(const SceneCaptures&) = delete;
  SceneCaptures& operator=(const SceneCaptures&) = delete;

  // Forgets the captures, for a new program drawn from stages.
  void setStages(const std::vector<StageSource>& stages);

  // The level capture, built now if not yet; null with error set (the reason
  // it does not build) when it cannot be.
  tesskit::ShaderProgram* levelCapture(std::string& error);
  // The level capture where it was built already, or null.
  tesskit::ShaderProgram* builtLevelCapture() const { return capture.get(); }

  // The vertex capture, built now if not yet; null with error set as above.
  CoordinateCapture* vertexCapture(std::string& error);
  // The vertex capture (built or not), for its layout.
  const CoordinateCapture& coordinates() const { return coordinates_; }

  // The surface capture, built now if not yet; null with error set as above.
  SurfaceCapture* surfaceCapture(std::string& error);

private:
  std::vector<StageSource> stages;
  std::unique_ptr<tesskit::ShaderProgram> capture;
  std::string captureError;
  bool captureTried = false;
  CoordinateCapture coordinates_;
  std::string coordinatesError;
  bool coordinatesTried = false;
  SurfaceCapture surfaces;
  std::string surfacesError;
  bool surfacesTried = false;
};

} // namespace tessview
