#include "tessview/gl/scene_captures.h"

#include "tessview/gl/scene_renderer.h"

using tesskit::ShaderProgram;

namespace tessview {

void SceneCaptures::setStages(const std::vector<StageSource>& from) {
  stages = from;
  capture.reset();
  captureTried = false;
  captureError.clear();
  coordinates_ = CoordinateCapture();
  coordinatesTried = false;
  coordinatesError.clear();
  surfaces = SurfaceCapture();
  surfacesTried = false;
  surfacesError.clear();
}

ShaderProgram* SceneCaptures::levelCapture(std::string& error) {
  if (!captureTried) {
    captureTried = true;
    const StageSource* vertex = findStage(stages, tesskit::kCompositeVertex);
    const StageSource* control = findStage(stages, tesskit::kCompositeTessControl);
    if (!vertex || !control) {
      captureError = "the program's vertex or control stage is not at hand";
    } else {
      capture = std::make_unique<ShaderProgram>();
      if (!buildLevelCapture(*capture, vertex->text, control->text, captureError)) {
        captureError = "the level capture does not build: " + captureError;
        capture.reset();
      }
    }
  }
  if (!capture)
    error = captureError;
  return capture.get();
}

CoordinateCapture* SceneCaptures::vertexCapture(std::string& error) {
  if (!coordinatesTried) {
    coordinatesTried = true;
    if (!coordinates_.build(stages, coordinatesError))
      coordinatesError = "the vertex capture does not build: " + coordinatesError;
  }
  if (!coordinates_.built()) {
    error = coordinatesError;
    return nullptr;
  }
  return &coordinates_;
}

SurfaceCapture* SceneCaptures::surfaceCapture(std::string& error) {
  if (!surfacesTried) {
    surfacesTried = true;
    if (!surfaces.build(stages, surfacesError))
      surfacesError = "the surface capture does not build: " + surfacesError;
  }
  if (!surfaces.built()) {
    error = surfacesError;
    return nullptr;
  }
  return &surfaces;
}

} // namespace tessview
